#pragma once
// Names of files and folders on a data disc: ISO 9660 identifiers as ECMA-119
// allows them (d-characters, at most 30 bytes with ".;1" on files) and Joliet names
// (Unicode, at most 64 UTF-16 units, without the characters Joliet forbids), each
// unique within its folder, and the two volume labels.
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cdaudio {

inline constexpr size_t kIsoIdentifierMaxBytes = 30;
inline constexpr size_t kJolietNameMaxUnits = 64;
inline constexpr size_t kIsoLabelMaxBytes = 32;
inline constexpr size_t kJolietLabelMaxUnits = 16;

struct DiscName {
  std::string iso;     // e.g. "HELLO_WORLD.TXT;1" or "MY_FOLDER"
  std::string joliet;  // UTF-8, e.g. "hello world.txt"
};

struct NameRequest {
  std::string sourceName;  // the name on the computer (UTF-8 or raw bytes)
  bool directory = false;
};

// Names for the entries of one folder, in the same order as the requests, unique
// within the folder in each namespace.
std::vector<DiscName> MakeFolderNames(const std::vector<NameRequest>& entries);

// UTF-16 units of a UTF-8 text (invalid bytes count as one unit each).
size_t Utf16Units(std::string_view text);

// The labels: the ISO one in d-characters and at most 32 bytes, the Joliet one at
// most 16 UTF-16 units. An empty text gives "CDROM".
std::string IsoVolumeLabel(std::string_view text);
std::string JolietVolumeLabel(std::string_view text);

}  // namespace tonecast::cdaudio
