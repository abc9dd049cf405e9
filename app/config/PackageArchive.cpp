#include "app/config/PackageArchive.h"

#include <glob.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>

#include "app/platform/AtomicFile.h"
#include "app/platform/FileLock.h"

namespace tonecast::config {

// One open libzip archive with its name index. For a writable package the archive
// reads from an in-memory copy of the file, so that a commit can produce the new
// archive in memory and replace the file atomically.
class ZipHandle {
 public:
  ~ZipHandle() {
    if (zip != nullptr) zip_discard(zip);  // frees `source` too
  }
  zip_t* zip = nullptr;
  zip_source_t* source = nullptr;  // writable only; owned by `zip`, owns its buffer
  // Lower-case "/" name -> entry index; the first of equal names wins.
  std::unordered_map<std::string, zip_uint64_t> index;
  std::vector<PackageMember> members;  // archive order, unsafe names left out
};

namespace {

std::mutex g_package_lock;  // the package lock: guards g_open_packages and every ZipHandle
std::map<std::string, std::shared_ptr<PackageArchive>> g_open_packages;

// An archive with no members: just the end-of-central-directory record (PKWARE
// APPNOTE 4.3.16), signature 0x06054b50 and zero counts, sizes and comment length.
const std::string kEmptyArchive("PK\x05\x06" + std::string(18, '\0'));

// Packed members carry this time stamp (2020-01-01 00:00 local) so that packing
// the same input twice gives the same bytes.
constexpr std::time_t kPackedTimestamp = 1577836800;

bool IsWritablePackage(std::string_view file) {
  return std::filesystem::path(file).filename() == kUserPackageName;
}

void BuildIndex(ZipHandle& handle) {
  handle.index.clear();
  handle.members.clear();
  const zip_int64_t count = zip_get_num_entries(handle.zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(handle.zip, static_cast<zip_uint64_t>(i), 0);
    if (raw == nullptr) continue;
    std::string name = WithForwardSlashes(raw);
    // Members that would lead outside the package are neither found nor listed.
    if (!IsSafeMemberName(name)) continue;
    handle.index.emplace(LowerAscii(name), static_cast<zip_uint64_t>(i));
    const bool is_directory = name.back() == '/';
    handle.members.push_back({std::move(name), is_directory});
  }
}

std::unique_ptr<ZipHandle> OpenZip(const std::string& file, bool writable) {
  auto handle = std::make_unique<ZipHandle>();
  if (!writable) {
    int error = 0;
    handle->zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (handle->zip == nullptr) return nullptr;
  } else {
    std::optional<std::string> bytes = platform::ReadWholeFile(file, kMaxWritablePackageBytes);
    if (!bytes) return nullptr;
    // libzip must own the buffer: when it writes the new archive it may take over
    // and free the old buffer, whatever it was told at creation.
    void* copy = bytes->empty() ? nullptr : std::malloc(bytes->size());
    if (!bytes->empty() && copy == nullptr) return nullptr;
    if (copy != nullptr) std::memcpy(copy, bytes->data(), bytes->size());
    zip_error_t error;
    zip_error_init(&error);
    handle->source = zip_source_buffer_create(copy, bytes->size(), 1, &error);
    zip_error_fini(&error);
    if (handle->source == nullptr) {
      std::free(copy);
      return nullptr;
    }
    zip_error_init(&error);
    handle->zip = zip_open_from_source(handle->source, 0, &error);
    zip_error_fini(&error);
    if (handle->zip == nullptr) {
      zip_source_free(handle->source);
      return nullptr;
    }
  }
  BuildIndex(*handle);
  return handle;
}

std::optional<zip_uint64_t> Locate(const ZipHandle& handle, std::string_view member) {
  std::string name = WithForwardSlashes(member);
  if (!IsSafeMemberName(name)) return std::nullopt;
  auto found = handle.index.find(LowerAscii(name));
  if (found == handle.index.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> ReadEntry(const ZipHandle& handle, zip_uint64_t entry) {
  zip_stat_t state;
  zip_stat_init(&state);
  if (zip_stat_index(handle.zip, entry, 0, &state) != 0 || (state.valid & ZIP_STAT_SIZE) == 0) {
    return std::nullopt;
  }
  if (state.size > kMaxMemberBytes) return std::nullopt;
  zip_file_t* file = zip_fopen_index(handle.zip, entry, 0);
  if (file == nullptr) return std::nullopt;
  std::string content(static_cast<std::size_t>(state.size), '\0');
  std::size_t done = 0;
  bool ok = true;
  while (done < content.size()) {
    zip_int64_t got = zip_fread(file, content.data() + done, content.size() - done);
    if (got <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  // Reading on to the end makes libzip check the CRC, and shows data beyond the
  // announced size.
  char extra;
  if (ok && zip_fread(file, &extra, 1) != 0) ok = false;
  zip_fclose(file);
  if (!ok) return std::nullopt;
  return content;
}

// Writes the changed archive back: libzip produces the new archive in memory, and
// the file is replaced atomically. The archive is closed either way.
bool Commit(ZipHandle& handle, const std::string& file) {
  zip_source_keep(handle.source);
  zip_t* zip = handle.zip;
  handle.zip = nullptr;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    zip_source_free(handle.source);
    return false;
  }
  std::string bytes;
  bool ok = true;
  if (zip_source_is_deleted(handle.source)) {
    bytes = kEmptyArchive;  // libzip writes nothing for an archive without members
  } else {
    zip_stat_t state;
    zip_stat_init(&state);
    ok = zip_source_stat(handle.source, &state) == 0 && (state.valid & ZIP_STAT_SIZE) != 0 &&
         zip_source_open(handle.source) == 0;
    if (ok) {
      bytes.resize(static_cast<std::size_t>(state.size));
      ok = zip_source_read(handle.source, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(bytes.size());
      zip_source_close(handle.source);
    }
  }
  zip_source_free(handle.source);
  handle.source = nullptr;
  return ok && platform::ReplaceFileAtomically(file, bytes);
}

// Creates a missing package file as an empty archive (and its folder).
bool CreateIfMissing(const std::string& package) {
  std::error_code error;
  if (std::filesystem::exists(package, error)) return true;
  if (error) return false;
  std::filesystem::create_directories(std::filesystem::path(package).parent_path(), error);
  return platform::ReplaceFileAtomically(package, kEmptyArchive);
}

}  // namespace

// Friend of PackageArchive: the cache and the operations that run under the
// package lock already held.
struct PackageAccess {
  static std::shared_ptr<PackageArchive> OpenLocked(const std::string& file) {
    if (file.empty()) return nullptr;
    if (auto found = g_open_packages.find(file); found != g_open_packages.end()) return found->second;
    struct stat state {};
    if (::stat(file.c_str(), &state) != 0 || !S_ISREG(state.st_mode)) return nullptr;
    const bool writable = IsWritablePackage(file);
    std::unique_ptr<ZipHandle> zip = OpenZip(file, writable);
    if (zip == nullptr) return nullptr;
    std::shared_ptr<PackageArchive> archive(new PackageArchive(file, writable, std::move(zip)));
    g_open_packages.emplace(file, archive);
    return archive;
  }

  static void CloseLocked(const std::string& file) {
    auto found = g_open_packages.find(file);
    if (found == g_open_packages.end()) return;
    found->second->zip_.reset();
    g_open_packages.erase(found);
  }

  static ZipHandle* Zip(const PackageArchive& archive) { return archive.zip_.get(); }

  // Adds or replaces a member of user.pkg and commits; closes the package whatever
  // happens. Another process (the command line beside the GUI) may save into the
  // same package: under the advisory lock on "<package>.lock", the archive is read
  // afresh from disk before it is changed, so neither save drops the other's member.
  static bool PutLocked(const std::string& file, const std::string& member, std::string_view content) {
    platform::FileLock file_lock(file + ".lock");
    if (!file_lock.Held()) return false;
    CloseLocked(file);
    if (!CreateIfMissing(file)) return false;
    std::shared_ptr<PackageArchive> archive = OpenLocked(file);
    if (archive == nullptr || !archive->writable_ || archive->zip_ == nullptr) return false;
    ZipHandle& zip = *archive->zip_;
    bool ok = true;
    if (auto old = Locate(zip, member)) ok = zip_delete(zip.zip, *old) == 0;
    zip_source_t* data = ok ? zip_source_buffer(zip.zip, content.data(), content.size(), 0) : nullptr;
    if (data != nullptr && zip_file_add(zip.zip, member.c_str(), data, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(data);
      data = nullptr;
    }
    ok = data != nullptr && Commit(zip, file);
    CloseLocked(file);
    return ok;
  }

  // Removes a member and commits; closes the package whatever happens.
  static bool RemoveLocked(const std::string& file, const std::string& member) {
    // As for a save: under the file lock, from the package as it is on disk now.
    platform::FileLock file_lock(file + ".lock");
    if (!file_lock.Held()) return false;
    CloseLocked(file);
    std::shared_ptr<PackageArchive> archive = OpenLocked(file);
    if (archive == nullptr || !archive->writable_ || archive->zip_ == nullptr) return false;
    ZipHandle& zip = *archive->zip_;
    const std::optional<zip_uint64_t> entry = Locate(zip, member);
    const bool ok = entry && zip_delete(zip.zip, *entry) == 0 && Commit(zip, file);
    CloseLocked(file);
    return ok;
  }
};

PackageArchive::PackageArchive(std::string file, bool writable, std::unique_ptr<ZipHandle> zip)
    : file_(std::move(file)), writable_(writable), zip_(std::move(zip)) {}

PackageArchive::~PackageArchive() = default;

bool PackageArchive::Contains(std::string_view member) const {
  std::lock_guard lock(g_package_lock);
  return zip_ != nullptr && Locate(*zip_, member).has_value();
}

std::optional<std::string> PackageArchive::Read(std::string_view member) const {
  std::lock_guard lock(g_package_lock);
  if (zip_ == nullptr) return std::nullopt;
  auto entry = Locate(*zip_, member);
  return entry ? ReadEntry(*zip_, *entry) : std::nullopt;
}

std::vector<PackageMember> PackageArchive::Members() const {
  std::lock_guard lock(g_package_lock);
  return zip_ != nullptr ? zip_->members : std::vector<PackageMember>{};
}

std::shared_ptr<PackageArchive> OpenPackage(std::string_view path) {
  std::string package = PackageOf(MapPath(path));
  if (package.empty()) package = std::string(path);
  std::lock_guard lock(g_package_lock);
  return PackageAccess::OpenLocked(package);
}

bool Exists(std::string_view path) {
  const std::string mapped = MapPath(path);
  const std::string package = PackageOf(mapped);
  if (package.empty()) {
    glob_t found{};
    const bool any = ::glob(mapped.c_str(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
  }
  std::lock_guard lock(g_package_lock);
  std::shared_ptr<PackageArchive> archive = PackageAccess::OpenLocked(package);
  ZipHandle* zip = archive ? PackageAccess::Zip(*archive) : nullptr;
  return zip != nullptr && Locate(*zip, MemberOf(mapped)).has_value();
}

std::optional<std::string> ReadMember(std::string_view path) {
  const std::string mapped = MapPath(path);
  std::lock_guard lock(g_package_lock);
  std::shared_ptr<PackageArchive> archive = PackageAccess::OpenLocked(PackageOf(mapped));
  ZipHandle* zip = archive ? PackageAccess::Zip(*archive) : nullptr;
  if (zip == nullptr) return std::nullopt;
  auto entry = Locate(*zip, MemberOf(mapped));
  return entry ? ReadEntry(*zip, *entry) : std::nullopt;
}

std::optional<std::string> ReadImageFile(std::string_view path) {
  const std::string parent = LowerAscii(std::filesystem::path(WithForwardSlashes(path)).parent_path().filename().string());
  if (parent.ends_with("help")) return platform::ReadWholeFile(std::string(path), kMaxMemberBytes);
  return ReadMember(path);
}

std::optional<std::vector<std::string>> ReadTextLines(std::string_view path) {
  std::optional<std::string> text = ReadMember(path);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text->substr(start));
      break;
    }
    lines.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool EnsureMember(std::string_view path) {
  const std::string mapped = MapPath(path);
  const std::string package = PackageOf(mapped);
  const std::string member = MemberOf(mapped);
  if (package.empty() || !IsSafeMemberName(member)) return false;
  std::lock_guard lock(g_package_lock);
  std::shared_ptr<PackageArchive> archive = PackageAccess::OpenLocked(package);
  ZipHandle* zip = archive ? PackageAccess::Zip(*archive) : nullptr;
  if (zip != nullptr && Locate(*zip, member)) return true;
  // A missing user.pkg is created by the save; a damaged one is left alone.
  const bool missing = zip == nullptr && !std::filesystem::exists(package);
  if (!IsWritablePackage(package) || (zip == nullptr && !missing)) return false;
  return PackageAccess::PutLocked(package, member, {});
}

bool WriteMember(std::string_view path, std::string_view content) {
  const std::string mapped = MapPath(path);
  const std::string package = PackageOf(mapped);
  const std::string member = MemberOf(mapped);
  if (package.empty() || !IsSafeMemberName(member) || member.back() == '/' ||
      content.size() > kMaxMemberBytes || !IsWritablePackage(package)) {
    return false;
  }
  std::lock_guard lock(g_package_lock);
  return PackageAccess::PutLocked(package, member, content);
}

bool RemoveMember(std::string_view path) {
  const std::string mapped = MapPath(path);
  const std::string package = PackageOf(mapped);
  const std::string member = MemberOf(mapped);
  if (package.empty() || !IsSafeMemberName(member) || !IsWritablePackage(package)) return false;
  std::lock_guard lock(g_package_lock);
  return PackageAccess::RemoveLocked(package, member);
}

void ClosePackage(std::string_view path) {
  std::string package = PackageOf(MapPath(path));
  if (package.empty()) package = std::string(path);
  std::lock_guard lock(g_package_lock);
  PackageAccess::CloseLocked(package);
}

bool WritePackageFile(const std::string& file, const std::vector<PackageInput>& members) {
  ZipHandle handle;
  zip_error_t error;
  zip_error_init(&error);
  handle.source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (handle.source != nullptr) handle.zip = zip_open_from_source(handle.source, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (handle.zip == nullptr) {
    if (handle.source != nullptr) zip_source_free(handle.source);
    return false;
  }
  for (const PackageInput& member : members) {
    if (!IsSafeMemberName(member.name)) return false;
    zip_int64_t entry;
    if (member.name.back() == '/') {
      entry = zip_dir_add(handle.zip, member.name.c_str(), 0);
    } else {
      zip_source_t* data = zip_source_buffer(handle.zip, member.content.data(), member.content.size(), 0);
      if (data == nullptr) return false;
      entry = zip_file_add(handle.zip, member.name.c_str(), data, 0);
      if (entry < 0) {
        zip_source_free(data);
        return false;
      }
    }
    if (entry < 0 || zip_file_set_mtime(handle.zip, static_cast<zip_uint64_t>(entry), kPackedTimestamp, 0) != 0) {
      return false;
    }
  }
  return Commit(handle, file);
}

}  // namespace tonecast::config
