/*
 * Lists the members of a resource package as though they were the files of one folder, for a
 * find-first, find-next caller. FindFile maps a file-system pattern to a package folder in base_,
 * collects that folder's direct children from the archive, then sorts them and merges equal names.
 * FindNextFile moves a cursor over them, and GetFileName, GetFilePath and IsDirectory report the
 * item under it. next_ counts the items passed, so FindNextFile must be called once before the
 * first item can be read. FindFile starts with Close, which clears all of this state.
 */
#include "app/config/PackageFinder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"

namespace tonecast::config {
namespace {

// The pattern is matched literally, case included, against the path below the resource root, and
// the folder replaces it.
struct FolderPattern {
  std::string_view pattern;
  std::string_view folder;  // package form below the root
};

// First match wins.
constexpr std::array<FolderPattern, 6> kFolderPatterns = {{
    {"lang/*.lang", "data.pkg/lang/"},
    {"Skin/*.*", "data.pkg/skin/"},
    {"profile/*.*", "data.pkg/profile/"},
    {"profile/*.pf", "data.pkg/profile/"},
    {"profile/user/*.*", "user.pkg/profile/user/"},
    {"profile/user/*.pf", "user.pkg/profile/user/"},
}};

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

// The folder in package form ("<root>/data.pkg/skin/"), or "" when the pattern
// names no package folder.
std::string FolderOf(std::string_view folder_text) {
  // Appending a name makes the folder map like an item inside it. The name is removed at the end,
  // leaving a trailing "/".
  std::string mapped = MapPath(std::string(folder_text) + "/x");
  if (PackageOf(mapped).empty()) {
    // An item is looked up ignoring case, its resource folder too ("skin" for
    // "Skin"); the part below the root is compared in lower case for that.
    std::string root, below;
    if (!SplitAtResourceRoot(std::string(folder_text) + "/x", root, below)) return {};
    std::string lower = LowerAscii(below);
    // Only the first matching resource folder is rewritten. For example, "SKIN/a" becomes
    // "<root>/Skin/a" before it is mapped again.
    for (std::string_view folder : {"skin/", "lang/", "profile/"}) {
      if (!lower.starts_with(folder)) continue;
      const std::string canonical = folder == "skin/" ? "Skin/" : std::string(folder);
      mapped = MapPath(root + "/" + canonical + below.substr(folder.size()));
      break;
    }
    if (PackageOf(mapped).empty()) return {};
  }
  mapped.pop_back();  // the "x" stand-in for a name in the folder
  return mapped;
}

}  // namespace

void PackageFinder::Close() {
  base_.clear();
  package_.clear();
  prefix_.clear();
  names_.clear();
  directories_.clear();
  next_ = 0;
}

bool PackageFinder::FindFile(std::string_view pattern_text) {
  Close();
  std::string pattern = WithForwardSlashes(pattern_text);
  std::string wanted;  // single-item mode: the last component, lower case
  std::string root, below;
  bool mapped = false;
  if (SplitAtResourceRoot(pattern, root, below)) {
    for (const FolderPattern& folder : kFolderPatterns) {
      if (below == folder.pattern || below.ends_with("/" + std::string(folder.pattern))) {
        below = below.substr(0, below.size() - folder.pattern.size()) + std::string(folder.folder);
        base_ = MapPath(root + "/" + below + "x");
        base_.pop_back();
        mapped = true;
        break;
      }
    }
  }
  if (!mapped) {
    std::size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
    std::string last = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
    // A last component without wildcards switches to single-item mode. A wildcard name is not used
    // to filter the members.
    if (!last.empty() && !HasWildcard(last)) wanted = LowerAscii(last);
    base_ = FolderOf(folder);
  }
  package_ = PackageOf(base_);
  // The pattern names no folder in either package.
  if (package_.empty()) return false;
  prefix_ = MemberOf(base_);

  std::shared_ptr<PackageArchive> archive = OpenPackage(package_);
  if (archive == nullptr) return false;
  const std::string prefix_key = LowerAscii(prefix_);
  std::vector<std::pair<std::string, bool>> found;
  bool matched = false;
  for (const PackageMember& member : archive->Members()) {
    // The prefix is compared ignoring case. A name no longer than the prefix is the folder's own
    // entry and is skipped.
    if (member.name.size() <= prefix_.size() || LowerAscii(member.name.substr(0, prefix_.size())) != prefix_key) {
      continue;
    }
    std::string rest = member.name.substr(prefix_.size());
    bool is_directory = member.is_directory;
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // A deeper member contributes only its first component, marked as a directory. This way a
    // subfolder with no entry of its own is still listed.
    if (std::size_t slash = rest.find('/'); slash != std::string::npos) {
      rest.resize(slash);
      is_directory = true;  // the member lies below a subfolder
    }
    if (rest.empty()) continue;
    if (!wanted.empty() && LowerAscii(rest) == wanted) matched = true;
    found.emplace_back(std::move(rest), is_directory);
  }
  // Pairs sort by name, then false before true. The merge below keeps one entry per exact name and
  // marks it a directory if any copy was one. Names differing only in case both stay.
  std::sort(found.begin(), found.end());
  for (auto& [name, is_directory] : found) {
    if (!names_.empty() && names_.back() == name) {
      if (is_directory) directories_.back() = true;
      continue;
    }
    names_.push_back(std::move(name));
    directories_.push_back(is_directory);
  }
  if (!wanted.empty()) {
    // Single-item mode: the finder stands on that item.
    auto item = std::find_if(names_.begin(), names_.end(),
                             [&](const std::string& name) { return LowerAscii(name) == wanted; });
    if (item == names_.end()) return false;
    const std::size_t position = static_cast<std::size_t>(item - names_.begin());
    // Only the first case-insensitive match is kept.
    names_ = {names_[position]};
    directories_ = {directories_[position]};
    return matched;
  }
  return !names_.empty();
}

bool PackageFinder::FindNextFile() {
  if (names_.empty()) return false;
  // next_ stops at the count. After the last item, every call returns false and GetFileName
  // returns "".
  if (next_ < names_.size()) ++next_;
  return next_ < names_.size();
}

std::string PackageFinder::GetFileName() const {
  if (next_ == 0 || next_ > names_.size()) return {};
  return names_[next_ - 1];
}

std::string PackageFinder::GetFilePath() const {
  std::string name = GetFileName();
  // base_ already ends in "/", so the name is appended directly.
  return name.empty() ? std::string() : base_ + name;
}

bool PackageFinder::IsDirectory() const {
  if (next_ == 0 || next_ > names_.size()) return false;
  return directories_[next_ - 1];
}

}  // namespace tonecast::config
