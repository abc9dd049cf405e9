/*
 * Builds the lettered drive list from the burning library's optical-drive scan followed by image
 * paths, matches a user's drive name against that list or the filesystem, and reads a real drive's
 * vendor and model through libcdio. A drive found by path but not in the list gets letter 0.
 */
#include "app/cdaudio/CdDrives.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <filesystem>
#include <memory>

#include "app/cdaudio/DiscToc.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::cdaudio {
namespace {

constexpr char kFirstLetter = 'D';
constexpr char kLastLetter = 'Y';
// D through Y gives 22 slots, which is also the size of the scan buffer.
constexpr int kMaxDrives = kLastLetter - kFirstLetter + 1;

}  // namespace

std::vector<CdDrive> ListCdDrives(std::span<const std::string> images) {
  // One scan answers which drives there are: the burning library's, so that its
  // letters and ours agree.
  char devices[kMaxDrives][64] = {};
  const int32_t found = burnkit::ListOpticalDrives("/sys/class/block", devices, kMaxDrives);
  std::vector<CdDrive> drives;
  char letter = kFirstLetter;
  // Scanned drives take letters in the order the scan found them, so the first one is D.
  for (int32_t i = 0; i < found && i < kMaxDrives; ++i) drives.push_back({letter++, devices[i], false});
  for (const std::string& image : images) {
    // Images follow the drives and share the same 22 letters; once Y is used, the remaining images
    // are dropped.
    if (letter > kLastLetter) break;
    drives.push_back({letter++, image, true});
  }
  return drives;
}

std::optional<CdDrive> FindCdDrive(std::string_view name, std::span<const CdDrive> drives) {
  if (name.size() == 1 || (name.size() == 2 && name[1] == ':')) {
    // A single letter, or a letter and colon, is upper-cased by ASCII offset ('e' 101 becomes 'E'
    // 69) and matched against letters only; if nothing matches, nothing is returned.
    const char letter = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    for (const CdDrive& drive : drives) {
      if (drive.letter == letter) return drive;
    }
    return std::nullopt;
  }
  for (const CdDrive& drive : drives) {
    if (drive.device == name) return drive;
  }
  std::error_code error;
  const std::filesystem::path path(name);
  // Only a .cue path that exists as a regular file becomes an image drive outside the list.
  if (path.extension() == ".cue" || path.extension() == ".CUE") {
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return CdDrive{0, std::string(name), true};
  }
  // Otherwise, an existing /dev/ path becomes a non-image drive.
  if (name.starts_with("/dev/") && std::filesystem::exists(path, error)) return CdDrive{0, std::string(name), false};
  return std::nullopt;
}

std::string DriveHardwareName(const CdDrive& drive) {
  if (drive.image) return {};
  const auto library = LockDiscLibrary();
  // The unique_ptr deleter calls cdio_destroy on every return path.
  std::unique_ptr<CdIo_t, void (*)(CdIo_t*)> cdio(cdio_open(drive.device.c_str(), DRIVER_DEVICE), cdio_destroy);
  cdio_hwinfo_t info{};
  if (!cdio || !cdio_get_hwinfo(cdio.get(), &info)) return {};
  std::string name = std::string(info.psz_vendor) + " " + info.psz_model;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace tonecast::cdaudio
