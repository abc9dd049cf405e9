// Discovery: the drive table (optical drives, then image recorders), the
// enumerator and device objects, and the exported walks over them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"
#include "burnkit/src/DriveTable.h"
#include "burnkit/src/OpticalDeviceNames.h"
#include "burnkit/src/RecorderObject.h"
#include "burnkit/src/SgIoTransport.h"
#include "burnkit/src/VirtualRecorder.h"

namespace tonecast::burnkit {
namespace detail {
namespace {

// Process-wide state shared by the scan, transport creation, letter lookup and image add or
// remove. When `scanned` is false the table is stale; adding or removing image recorders or
// switching the system scan clears it, and the next lookup then rescans.
struct DriveRegistry {
  std::mutex lock;  // guards every field below
  bool systemScan = true;
  std::vector<std::shared_ptr<VirtualRecorder>> images;
  std::vector<DriveEntry> table;
  bool scanned = false;
};

// This is a function-local static, so it is built on first use, and its initialisation is
// thread-safe under C++11.
DriveRegistry& Registry() {
  static DriveRegistry registry;
  return registry;
}

// Reads every entry name of the directory, "." and ".." included, and lets OpticalDevicePathsOf
// choose the optical ones. A directory that cannot be opened gives an empty list.
std::vector<std::string> OpticalDevicePaths(const char* sysBlockDir) {
  DIR* dir = ::opendir(sysBlockDir);
  if (dir == nullptr) {
    return {};
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return OpticalDevicePathsOf(names);
}

}  // namespace

// Rebuilds the table under the lock: system drives first, then image recorders in the order they
// were added. Letters run from D, and the loops stop after Z, so the table holds at most 23
// drives. The caller gets a copy of the table.
std::vector<DriveEntry> ScanDrives() {
  DriveRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  registry.table.clear();
  char letter = 'D';
  if (registry.systemScan) {
    for (const std::string& path : OpticalDevicePaths("/sys/class/block")) {
      if (letter > 'Z') break;
      registry.table.push_back({letter++, path, {}, {}});
    }
  }
  for (const auto& image : registry.images) {
    if (letter > 'Z') break;
    registry.table.push_back({letter++, {}, image->options().spec, image->options().cuePath});
  }
  registry.scanned = true;
  return registry.table;
}

// The lock is dropped before ScanDrives because ScanDrives takes the same non-recursive mutex. The
// lookup then runs on whatever table is current once the lock is taken again.
std::unique_ptr<ScsiTransport> CreateTransportForLetter(char letter) {
  DriveRegistry& registry = Registry();
  bool scanned = false;
  {
    std::lock_guard guard(registry.lock);
    scanned = registry.scanned;
  }
  if (!scanned) ScanDrives();
  std::lock_guard guard(registry.lock);
  for (const DriveEntry& entry : registry.table) {
    if (entry.letter != letter) continue;
    // A non-empty device path marks a system drive. Otherwise the entry is matched by image spec,
    // and a spec no longer among the images makes the search go on and end in null.
    if (!entry.devicePath.empty()) {
      return std::make_unique<SgIoTransport>(entry.devicePath);
    }
    for (const auto& image : registry.images) {
      if (image->options().spec == entry.imageSpec) {
        return std::make_unique<VirtualTransport>(image);
      }
    }
  }
  return nullptr;
}

namespace {

// Owns its CBurnerScsi until CreateRecorder hands it to the recorder. After that scsi_ is empty,
// so a second call returns E_FAIL.
class Device final : public ICdDevice {
 public:
  explicit Device(std::unique_ptr<CBurnerScsi> scsi) : scsi_(std::move(scsi)) {}
  // The destructor is private, so Release is the only way to destroy the object.
  void Release() override { delete this; }

  int32_t CreateRecorder(ICdRecorder** out, int32_t* canWrite) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (canWrite != nullptr) *canWrite = 0;
    if (!scsi_) return E_FAIL;
    // The low five bits of INQUIRY byte 0 are the peripheral device type, and 5 is the SCSI type
    // for CD/DVD devices; anything else is refused.
    if (scsi_->Inquiry(inquiry_, sizeof inquiry_) != S_OK || (inquiry_[0] & 0x1F) != 5) {
      return E_FAIL;
    }
    // Raises the low nibble of byte 3 to at least 2 and keeps the high nibble, so 0x01 becomes
    // 0x02.
    if ((inquiry_[3] & 0x0F) < 2) {
      inquiry_[3] = static_cast<uint8_t>((inquiry_[3] & 0xF0) | 2);
    }
    uint8_t capabilities[256] = {};
    if (scsi_->GetCapabilities(capabilities, 2) == nullptr) return E_FAIL;
    const int32_t writer = (capabilities[kCapsWriteByte] & 0x03) != 0 ? 1 : 0;
    // If this allocation fails, scsi_ is still owned by the Device and is freed with it.
    auto* recorder = new (std::nothrow) RecorderObject(scsi_->GetDriveLetter());
    if (recorder == nullptr) return E_OUTOFMEMORY;
    DeviceNameFromInquiry(inquiry_, scsi_->deviceName);
    // Byte 1 of the page counts the bytes after the first two, so the length passed is that count
    // plus 2; 0x32 gives 52.
    recorder->Attach(scsi_.release(), capabilities, capabilities[1] + 2);
    if (canWrite != nullptr) *canWrite = writer;
    *out = recorder;
    return S_OK;
  }

 private:
  ~Device() override = default;
  std::unique_ptr<CBurnerScsi> scsi_;
  uint8_t inquiry_[56] = {};
};

// Holds the letters that answered INQUIRY in the last Scan, and OpenDevice accepts only those.
class Enumerator final : public ICdEnumerator {
 public:
  void Release() override { delete this; }

  // Each Scan replaces the list. Each probe is a CBurnerScsi of its own that is destroyed at the
  // end of its loop pass.
  int32_t Scan() override {
    drives_.clear();
    for (const DriveEntry& entry : ScanDrives()) {
      // As on the original system: a drive that does not answer INQUIRY is left out.
      CBurnerScsi probe;
      if (probe.Init(entry.letter, 0, 0, 0) != S_OK) continue;
      uint8_t inquiry[100];
      int32_t tenSeconds = 20;  // half-seconds: a drive gets 10 s to answer the scan
      probe.SetGetTimeOuts(tenSeconds, 1);
      if (probe.Inquiry(inquiry, sizeof inquiry) == S_OK) drives_.push_back(entry.letter);
    }
    return drives_.empty() ? E_FAIL : S_OK;
  }

  // Copies at most `max` letters and does not end them with a NUL. `count` reports the full
  // number, so a caller can tell that the list was cut short.
  int32_t GetDriveList(char* letters, int32_t max, int32_t* count) override {
    for (int32_t i = 0; i < max && i < static_cast<int32_t>(drives_.size()); ++i) {
      letters[i] = drives_[static_cast<size_t>(i)];
    }
    if (count != nullptr) *count = static_cast<int32_t>(drives_.size());
    return S_OK;
  }

  int32_t OpenDevice(char letter, ICdDevice** out) override {
    // Letters outside D to Z are refused before the list is searched.
    if (out == nullptr || letter < 'D' || letter > 'Z') return E_INVALIDARG;
    *out = nullptr;
    if (std::find(drives_.begin(), drives_.end(), letter) == drives_.end()) return E_FAIL;
    auto scsi = std::unique_ptr<CBurnerScsi>(new (std::nothrow) CBurnerScsi());
    if (!scsi) return E_OUTOFMEMORY;
    // If Init fails, the unique_ptr frees the SCSI object.
    if (scsi->Init(letter, 0, 0, 0) < 0) return E_FAIL;
    auto* device = new (std::nothrow) Device(std::move(scsi));
    if (device == nullptr) return E_OUTOFMEMORY;
    *out = device;
    return S_OK;
  }

 private:
  ~Enumerator() override = default;
  std::vector<char> drives_;
};

// Runs fn(letter, recorder, canWrite) for every drive; fn keeps or releases the recorder.
template <typename Fn>
int32_t WalkRecorders(Fn&& fn) {
  ICdEnumerator* enumerator = nullptr;
  // Each walk creates a new enumerator, and that rescans the drives. The walk returns -1 only when
  // no enumerator can be made; drives that fail to open or give no recorder are skipped without a
  // word.
  if (CreateInstance(&enumerator) != S_OK || enumerator == nullptr) return -1;
  char letters[kMaxRecorders] = {};
  int32_t count = 0;
  enumerator->GetDriveList(letters, kMaxRecorders, &count);
  // GetDriveList reports the full count, which may exceed the kMaxRecorders letters actually
  // copied.
  count = std::min(count, kMaxRecorders);
  for (int32_t i = 0; i < count; ++i) {
    ICdDevice* device = nullptr;
    if (enumerator->OpenDevice(letters[i], &device) != S_OK) continue;
    ICdRecorder* recorder = nullptr;
    int32_t canWrite = 0;
    if (device->CreateRecorder(&recorder, &canWrite) == S_OK && recorder != nullptr) {
      fn(letters[i], recorder, canWrite);
    }
    // After CreateRecorder the SCSI object belongs to the recorder, so releasing the device leaves
    // the recorder usable by fn.
    device->Release();
  }
  enumerator->Release();
  return 0;
}

}  // namespace
}  // namespace detail

// Scan's result is ignored: a machine with no drives still gets an enumerator and S_OK.
int32_t CreateInstance(ICdEnumerator** out) {
  if (out == nullptr) return E_INVALIDARG;
  auto* enumerator = new (std::nothrow) detail::Enumerator();
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  enumerator->Scan();  // an empty list is not an error here
  *out = enumerator;
  return S_OK;
}

// Keeps up to kMaxRecorders writable recorders, which the caller then owns; every other recorder
// is released. Returns the number kept, or -1.
int32_t RetryRecorder(RecorderArray_t* array) {
  if (array == nullptr) return -1;
  array->count = 0;
  const int32_t walked = detail::WalkRecorders([array](char, ICdRecorder* recorder, int32_t canWrite) {
    if (canWrite != 0 && array->count < kMaxRecorders) {
      array->recorders[array->count++] = recorder;
    } else {
      recorder->Release();
    }
  });
  return walked < 0 ? -1 : array->count;
}

// `letters` needs room for max + 1 characters, since a NUL is written after the last letter; for
// example, max 2 with three writers fills letters[0] and letters[1] and puts the NUL in
// letters[2].
int32_t GetCdRecorder(char* letters, int32_t max) {
  int32_t found = 0;
  const int32_t walked =
      detail::WalkRecorders([&](char letter, ICdRecorder* recorder, int32_t canWrite) {
        if (canWrite != 0 && found < max) letters[found++] = letter;
        recorder->Release();
      });
  if (letters != nullptr && max >= 0) letters[found] = '\0';
  return walked < 0 ? -1 : found;
}

char LetterForDevice(const char* deviceOrSpec) {
  // "" would match every image recorder's empty device path.
  if (deviceOrSpec == nullptr || *deviceOrSpec == '\0') return 0;
  detail::DriveRegistry& registry = detail::Registry();
  bool scanned = false;
  {
    std::lock_guard guard(registry.lock);
    scanned = registry.scanned;
  }
  if (!scanned) detail::ScanDrives();
  // A device or an image recorder's disc (its cue sheet) however the path is
  // spelled: /dev/cdrom is /dev/sr0, a relative path is the absolute one.
  const auto canonical = [](const std::string& path) {
    // On error the result is an empty path, and the `!given.empty()` test keeps an empty path from
    // ever matching.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path() : resolved;
  };
  const std::filesystem::path given = canonical(deviceOrSpec);
  std::lock_guard guard(registry.lock);
  for (const detail::DriveEntry& entry : registry.table) {
    // An exact string match wins first; only then are the resolved paths compared.
    if (entry.devicePath == deviceOrSpec || entry.imageSpec == deviceOrSpec) return entry.letter;
    // An image recorder is compared by its cue sheet path, since it has no device path.
    const std::string& disc = entry.devicePath.empty() ? entry.imageCue : entry.devicePath;
    if (!disc.empty() && !given.empty() && canonical(disc) == given) return entry.letter;
  }
  return 0;
}

// Returns 1 for arrival, 2 for removal and 0 otherwise. The event must be a media volume event
// whose unit mask has the letter's bit set, with bit 0 for A, so D is bit 3 (value 8).
int32_t IsDeviceChange(uint32_t event, const DeviceBroadcast* header, char letter) {
  if (header == nullptr || header->deviceType != kDeviceTypeVolume ||
      (header->flags & kVolumeFlagMedia) == 0 || letter < 'A' || letter > 'Z' ||
      (header->unitMask & (1u << (letter - 'A'))) == 0) {
    return 0;
  }
  if (event == kDeviceArrival) return 1;
  if (event == kDeviceRemoveComplete) return 2;
  return 0;
}

// Writes the vendor (INQUIRY bytes 8 to 15), a blank and the product (bytes 16 to 31) into a
// 25-byte name. With vendor "ABC     " the first blank is at 3, so the product starts at 4, fills
// 4 to 19, and 20 to 23 are zeroed. With no blank the separator goes at 8, and the product is cut
// to 15 characters so that it ends before 24.
void DeviceNameFromInquiry(const uint8_t* inquiry, char* name) {
  std::memset(name, 0, 25);
  std::memcpy(name, inquiry + 8, 8);
  int productAt = 9;
  const void* blank = std::memchr(name, ' ', 8);
  if (blank != nullptr) {
    productAt = static_cast<int>(static_cast<const char*>(blank) - name) + 1;
  } else {
    name[8] = ' ';
  }
  for (int i = 0; i < 16 && productAt + i < 24; ++i) {
    name[productAt + i] = static_cast<char>(inquiry[16 + i]);
  }
  name[24] = '\0';
  // A blank found inside the vendor field cuts the rest of that field off.
  for (int i = productAt + 16; i < 24; ++i) name[i] = '\0';
}

// Fills `refusal` on every return, success included (kImageRecorderAdded). A spec that is already
// registered returns S_OK without loading again. The image is loaded without holding the lock.
int32_t AddImageRecorder(const char* spec, ImageRecorderRefusal* refusal) {
  const auto copy = [](char* to, size_t size, const std::string& text) {
    // Cuts the text to size - 1 bytes and always ends it with a NUL.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
  };
  auto answer = [refusal, copy](int32_t code, int32_t fault, const std::string& subject,
                                 const detail::ImageLoadError& load = {}) {
    if (refusal != nullptr) {
      refusal->fault = fault;
      copy(refusal->subject, sizeof refusal->subject, subject);
      refusal->loadFault = load.fault;
      refusal->number = load.number;
      copy(refusal->detail, sizeof refusal->detail, load.detail);
    }
    return code;
  };
  if (spec == nullptr) return answer(E_INVALIDARG, kImageSpecMissing, "");
  detail::VirtualOptions options;
  detail::ImageSpecFault fault;
  if (!detail::ParseImageSpec(spec, &options, &fault)) return answer(E_INVALIDARG, fault.fault, fault.subject);
  detail::DriveRegistry& registry = detail::Registry();
  {
    std::lock_guard guard(registry.lock);
    for (const auto& image : registry.images) {
      if (image->options().spec == options.spec) return answer(S_OK, kImageRecorderAdded, "");
    }
  }
  std::shared_ptr<detail::VirtualRecorder> recorder;
  detail::ImageLoadError reason;
  try {
    recorder = detail::VirtualRecorder::Create(options, &reason);
  } catch (const std::bad_alloc&) {
    return answer(E_OUTOFMEMORY, kImageOutOfMemory, options.cuePath);
  }
  if (!recorder) return answer(E_FAIL, kImageUnreadable, reason.subject, reason);
  std::lock_guard guard(registry.lock);
  registry.images.push_back(std::move(recorder));
  // Marks the table stale so that the next lookup gives the new image a letter.
  registry.scanned = false;
  return answer(S_OK, kImageRecorderAdded, "");
}

void RemoveImageRecorders() {
  detail::DriveRegistry& registry = detail::Registry();
  std::lock_guard guard(registry.lock);
  registry.images.clear();
  registry.scanned = false;
}

void SetSystemDriveScan(int32_t enabled) {
  detail::DriveRegistry& registry = detail::Registry();
  std::lock_guard guard(registry.lock);
  registry.systemScan = enabled != 0;
  registry.scanned = false;
}

// Writes at most `max` paths, each cut by snprintf to 63 characters, and returns the full count
// found, which may be larger than max.
int32_t ListOpticalDrives(const char* sysBlockDir, char (*paths)[64], int32_t max) {
  const std::vector<std::string> found = detail::OpticalDevicePaths(sysBlockDir);
  int32_t i = 0;
  for (; i < max && i < static_cast<int32_t>(found.size()); ++i) {
    std::snprintf(paths[i], 64, "%s", found[static_cast<size_t>(i)].c_str());
  }
  return static_cast<int32_t>(found.size());
}

}  // namespace tonecast::burnkit
