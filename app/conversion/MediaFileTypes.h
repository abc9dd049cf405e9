#pragma once
// Which files the conversion list offers and takes: the add-file dialog's filter
// and the extensions an added folder contributes. ".cda" entries are left out: they
// are a pseudo-file of another system; CD tracks come in through the ripper.
#include <span>
#include <string_view>

namespace tonecast::conversion {

struct FileFilter {
  std::string_view description;
  std::string_view patterns;  // "*.wav;*.au"
};

// In dialog order: "Supported Files" first, "All Files(*.*)" last.
std::span<const FileFilter> AddFileDialogFilters();

// Lower-case extensions taken from an added folder, in the order listed.
std::span<const std::string_view> AddFolderExtensions();

// True when path's extension (after its last ".") is one of AddFolderExtensions in
// any case.
bool HasAddFolderExtension(std::string_view path);

}  // namespace tonecast::conversion
