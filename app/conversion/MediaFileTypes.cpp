/*
 * Holds the fixed tables behind adding media: the add-file dialog's description and pattern pairs,
 * and the extension list for added folders. Both are constexpr arrays with static storage, handed
 * out as spans, so callers may keep the views for the program's life. HasAddFolderExtension
 * matches against the same folder list, so the two cannot drift apart.
 */
#include "app/conversion/MediaFileTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tonecast::conversion {
namespace {

// Patterns are separated by semicolons. The first entry's patterns reach further than the folder
// list, for example gif, swf, yuv, nut and h264, so the dialog offers files that adding a folder
// skips.
constexpr std::array<FileFilter, 28> kFilters = {{
    {"Supported Files",
     "*.wav;*.au;*.aiff;*.wmv;*.wma;*.asf;*.mp1;*.mp2;*.mp3;*.mp4;*.m4a;*.m4v;*.avi;*.mpg;*.mpa;"
     "*.dat;*.mpeg;*.mjpg;*.mjpeg;*.vob;*.h261;*.h264;*.ac3;*.yuv;*.mov;*.qt;*.dv;*.dif;*.nut;"
     "*.3gp;*.3g2;*.gif;*.swf;*.rm;*.ra;*.ram;*.rmvb;*.ogg;*.aac;*.ape;*.cue;*.flac"},
    {"3GPP Files(*.3gp)", "*.3gp"},
    {"3GPP2 Files(*.3g2)", "*.3g2"},
    {"Animated GIF Files(*.gif)", "*.gif"},
    {"AVI Files(*.avi)", "*.avi"},
    {"DV Video Files(*.dv;*.dif)", "*.dv;*.dif"},
    {"QuickTime Files(*.mov;*.qt)", "*.mov;*.qt"},
    {"Macromedia Flash Files(*.swf)", "*.swf"},
    {"MJPEG Video Files(*.mjpg;*.mjpeg)", "*.mjpg;*.mjpeg"},
    {"MP2 Files(*.mp2)", "*.mp2"},
    {"MP3 Files(*.mp3)", "*.mp3"},
    {"Ogg Vorbis Files(*.ogg)", "*.ogg"},
    {"AAC Files(*.aac)", "*.aac"},
    {"MPEG-4 Audio Files(*.m4a;*.mp4)", "*.m4a;*.mp4"},
    {"MPEG-4 Files(*.mp4)", "*.mp4"},
    {"NUT Files(*.nut)", "*.nut"},
    {"Raw AC3 Files(*.ac3)", "*.ac3"},
    {"Raw h261 Files(*.h261)", "*.h261"},
    {"Raw h264 Video Files(*.h261;*.h264)", "*.h261;*.h264"},
    {"Raw MPEG4 Video Files(*.m4v)", "*.m4v"},
    {"Raw Video Files(*.yuv)", "*.yuv"},
    {"Real Media Files(*.rm;*.ra;*.ram;*.rmvb)", "*.rm;*.ra;*.ram;*.rmvb"},
    {"Windows Media Files(*.wma;*.wmv;*.asf)", "*.wma;*.wmv;*.asf"},
    {"MPEG Files(*.mpg;*.mpeg;*.mpa;*.dat;*.vob)", "*.mpg;*.mpeg;*.mpa;*.dat;*.vob"},
    {"Monkey's Audio Files(*.ape;*.cue)", "*.ape;*.cue"},
    {"WAV Files(*.wav;*.au;*.aiff)", "*.wav;*.au;*.aiff"},
    {"FLAC Files(*.flac)", "*.flac"},
    {"All Files(*.*)", "*.*"},
}};

// These must stay lower case, because HasAddFolderExtension lowers only the path's side before
// comparing.
constexpr std::array<std::string_view, 27> kFolderExtensions = {
    "avi", "wma", "wmv", "asf", "wav", "ra",  "rm",  "rmvb", "mpg",
    "mpeg", "ape", "flac", "m4a", "mp3", "mp2", "mp4", "aac", "3gp",
    "3g2", "ac3", "ogg",  "mov", "au",  "cue", "vob", "ram", "mpa"};

}  // namespace

std::span<const FileFilter> AddFileDialogFilters() {
  // The array is one shorter than it is declared when an entry is missing; catch
  // that at compile time rather than showing an empty filter.
  static_assert(kFilters.back().patterns == "*.*");
  return kFilters;
}

std::span<const std::string_view> AddFolderExtensions() { return kFolderExtensions; }

// The dot is searched for in the whole path. "Song.MP3" gives "mp3" and matches, "archive.tar.gz"
// gives "gz" and does not, and a path without a dot or ending in "." never matches.
bool HasAddFolderExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kFolderExtensions.begin(), kFolderExtensions.end(), extension) !=
         kFolderExtensions.end();
}

}  // namespace tonecast::conversion
