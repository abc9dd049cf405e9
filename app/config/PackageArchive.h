#pragma once
// The two resource packages (ZIP archives, see PackagePath.h) and access to their
// members.
//
// Archives are opened on first use and kept in a cache keyed by the package file's
// path text. data.pkg is only read. user.pkg is held in memory while open; a change
// is committed by writing the whole new archive to a temporary file, flushing it
// and renaming it over the old one, so a crash or a full disk during a save leaves
// the old archive whole. A commit closes the archive; the next use reopens it.
//
// One process-wide lock, the package lock, guards the cache and every use of an
// open archive, so the profile loader threads may list and read members while
// another thread saves: a save never closes an archive under a reader.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/PackagePath.h"

namespace tonecast::config {

// A member that announces more than this many uncompressed bytes is refused before
// any memory is set aside for it. Resources are profiles, texts and skin images.
inline constexpr std::size_t kMaxMemberBytes = 64 * 1024 * 1024;
// user.pkg is read into memory whole; beyond this it is not opened.
inline constexpr std::size_t kMaxWritablePackageBytes = 256 * 1024 * 1024;

struct PackageMember {
  std::string name;   // with "/" separators, as stored (a folder ends in "/")
  bool is_directory = false;
};

class ZipHandle;

// An open package. Every method takes the package lock. After the package has
// been closed (ClosePackage, or a commit), the methods answer "missing".
class PackageArchive {
 public:
  ~PackageArchive();
  PackageArchive(const PackageArchive&) = delete;
  PackageArchive& operator=(const PackageArchive&) = delete;

  const std::string& File() const { return file_; }
  bool Writable() const { return writable_; }
  bool Contains(std::string_view member) const;
  std::optional<std::string> Read(std::string_view member) const;
  std::vector<PackageMember> Members() const;

 private:
  friend struct PackageAccess;
  PackageArchive(std::string file, bool writable, std::unique_ptr<ZipHandle> zip);
  std::string file_;
  bool writable_;
  std::unique_ptr<ZipHandle> zip_;  // under the package lock; null once closed
};

// The open archive of a package file (mapped or not), through the cache; null when
// the file does not exist or is not a readable ZIP archive. A path naming user.pkg
// is opened for writing.
std::shared_ptr<PackageArchive> OpenPackage(std::string_view path);

// A mapped path without a package: a file-system wildcard search. Otherwise: does
// the package hold the member (case-insensitive, "\" or "/")?
bool Exists(std::string_view path);

// The whole uncompressed member; nullopt when the package or member is missing,
// the name leaves the package, the announced size is over kMaxMemberBytes, or
// fewer bytes than announced (or damaged data) were read.
std::optional<std::string> ReadMember(std::string_view path);

// The bytes of a picture for the image decoders: a picture whose parent folder's
// name ends in "help" (any case) is a plain file on disk (the help pages'
// pictures), every other one a package member as ReadMember reads it.
std::optional<std::string> ReadImageFile(std::string_view path);

// A member split at each LF (a CR before it stays part of the line); text after
// the last LF is a line when not empty.
std::optional<std::vector<std::string>> ReadTextLines(std::string_view path);

// Creates user.pkg as an empty archive when missing and adds an empty member under
// the name when the package lacks it. True when the member exists afterwards.
// data.pkg is never written: there this only tells whether the member exists.
bool EnsureMember(std::string_view path);

// Replaces (or adds) a member of user.pkg with `content`, deflated, and commits
// the package (which closes it). False when anything fails; the package on disk
// is then as it was.
bool WriteMember(std::string_view path, std::string_view content);

// Removes a member of user.pkg and commits the package (which closes it). False
// when the member is missing or anything fails; the package on disk is then as
// it was.
bool RemoveMember(std::string_view path);

// Closes the package's archive and drops it from the cache.
void ClosePackage(std::string_view path);

// Writes a new package file from scratch (the build packs data.pkg with it):
// folders (names ending "/") and files with their content, deflated, in the given
// order, with a fixed time stamp so that the same input gives the same bytes.
struct PackageInput {
  std::string name;
  std::string content;
};
bool WritePackageFile(const std::string& file, const std::vector<PackageInput>& members);

}  // namespace tonecast::config
