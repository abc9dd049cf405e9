#pragma once
// Whole-file replacement that a crash or a full disk can never leave half done:
// the new content goes to a temporary file in the same folder, is flushed to the
// disk, and only then renamed over the old file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tonecast::platform {

// Writes `content` to `path` atomically (temporary file, fsync, rename, fsync of the
// folder). On any failure the old file is left as it was, the temporary file is
// removed, and false is returned. New files get mode 0600 (they hold user data).
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view content);

// Reads a whole regular file of at most `max_bytes`. Missing, unreadable, not a
// regular file or larger than the bound: nullopt.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace tonecast::platform
