#pragma once
// Where the program lives and where it keeps per-user files.
//
// The program folder is read-only once installed: it is the folder that holds the
// wavecast executable (found once, from /proc/self/exe), never the current
// directory. Everything the program writes lives per user under the XDG folders.
#include <filesystem>
#include <string_view>

namespace tonecast::platform {

// Folder of the running executable, without a trailing separator. Cached after the
// first call. TONECAST_PROGRAM_DIR overrides it (tests point it at a fixture tree).
const std::filesystem::path& ProgramFolder();

// $XDG_CONFIG_HOME (else ~/.config): the settings key file lives below it.
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME/Tonecast (else ~/.local/share/Tonecast): user.pkg, the CDDB folder.
std::filesystem::path UserDataFolder();
// $XDG_CACHE_HOME/Tonecast (else ~/.cache/Tonecast): temporary and burn files.
std::filesystem::path UserCacheFolder();
// $TMPDIR, else /tmp.
std::filesystem::path TempFolder();
// The user's music folder (XDG_MUSIC_DIR from user-dirs.dirs, else ~/Music):
// the default output folder of conversion and ripping.
std::filesystem::path MusicFolder();
// The value of `key` in the text of a user-dirs.dirs file (KEY="VALUE" lines,
// backslash escapes, "$HOME/..." under `home`) as an absolute path without a
// trailing "/"; empty when the key is missing or its value is no absolute path.
std::filesystem::path UserDirsValue(std::string_view text, std::string_view key, const std::filesystem::path& home);
// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
std::filesystem::path DocumentsFolder();
// The user's home folder ($HOME, else the password database).
std::filesystem::path HomeFolder();

}  // namespace tonecast::platform
