/*
 * Translates folder-form resource paths into package form and cuts package paths into package file
 * and member name. Everything rests on one process-wide pair of roots, filled from the platform
 * folders on first use unless SetResourceRoots ran earlier; callers work on a copy taken under the
 * lock. MapPath splits a path at the deepest matching root, walks its components and rewrites the
 * first Skin, lang or profile folder into data.pkg or user.pkg. PackageOf and MemberOf then cut a
 * mapped path at that package component, and IsSafeMemberName checks the member names MemberOf
 * returns.
 */
#include "app/config/PackagePath.h"

#include <mutex>
#include <vector>

#include "app/platform/ProgramPaths.h"

namespace tonecast::config {
namespace {

std::mutex g_roots_lock;          // guards g_roots and g_roots_set
ResourceRoots g_roots;
// Once true, the platform folders are never read again, even when SetResourceRoots stored empty
// paths.
bool g_roots_set = false;

// Either separator splits, and empty parts are kept: "a//b/" gives a, "", b, "", and "" gives one
// empty part. MapPath and IsSafeMemberName both depend on that trailing empty part.
std::vector<std::string_view> Components(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t slash = text.find_first_of("/\\");
    parts.push_back(text.substr(0, slash));
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return parts;
}

// Offset just past the first component named data.pkg or user.pkg, or npos.
std::size_t PackageComponentEnd(std::string_view text) {
  std::size_t start = 0;
  // The loop also runs with start equal to the size, so a trailing separator yields a last empty
  // part. For "x/data.pkg/a" it returns 10, the index of the separator after data.pkg.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (part == kDataPackageName || part == kUserPackageName) return end;
    start = end + 1;
  }
  return std::string_view::npos;
}

bool IsBelow(std::string_view path, const std::string& root) {
  if (root.empty() || !path.starts_with(root)) return false;
  if (root == "/") return path.size() > 1;
  // Only '/' after the root counts, and something must follow it. With root "/opt/app",
  // "/opt/app/x" is below, while "/opt/app", "/opt/app/" and "/opt/apps/x" are not.
  return path.size() > root.size() + 1 && path[root.size()] == '/';
}

}  // namespace

ResourceRoots CurrentResourceRoots() {
  std::lock_guard lock(g_roots_lock);
  if (!g_roots_set) {
    g_roots = {platform::ProgramFolder(), platform::UserDataFolder()};
    g_roots_set = true;
  }
  return g_roots;
}

void SetResourceRoots(ResourceRoots roots) {
  std::lock_guard lock(g_roots_lock);
  g_roots = std::move(roots);
  g_roots_set = true;
}

std::string WithForwardSlashes(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

std::string LowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool SplitAtResourceRoot(std::string_view path, std::string& root, std::string& below) {
  const ResourceRoots roots = CurrentResourceRoots();
  root.clear();
  for (const std::filesystem::path& candidate : {roots.program_folder, roots.user_folder}) {
    std::string text = candidate.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // When one root lies inside the other, the longer match wins. With program "/opt/app" and user
    // folder "/opt/app/u", "/opt/app/u/x" splits into root "/opt/app/u" and below "x".
    if (IsBelow(path, text) && text.size() > root.size()) root = text;
  }
  if (root.empty()) return false;
  below = std::string(path.substr(root == "/" ? 1 : root.size() + 1));
  return true;
}

std::string MapPath(std::string_view path) {
  const ResourceRoots roots = CurrentResourceRoots();
  const std::string program = roots.program_folder.string();
  if (PackageComponentEnd(path) != std::string_view::npos) {
    // Already in package form; user.pkg beside the program means the per-user one.
    const std::string user_beside_program = program + "/" + std::string(kUserPackageName);
    // Compared as a whole component: "<program>/user.pkg2" stays unchanged, while
    // "<program>/user.pkg/profile/a.pf" becomes "<user folder>/user.pkg/profile/a.pf".
    if (path.starts_with(user_beside_program) &&
        (path.size() == user_beside_program.size() || path[user_beside_program.size()] == '/' ||
         path[user_beside_program.size()] == '\\')) {
      return (roots.user_folder / kUserPackageName).string() +
             std::string(path.substr(user_beside_program.size()));
    }
    return std::string(path);
  }
  std::string root, below;
  if (!SplitAtResourceRoot(path, root, below)) return std::string(path);

  std::vector<std::string_view> parts = Components(below);
  bool names_user_folder = false;
  // Any folder component named user, before or after profile, sends the profile folder to
  // user.pkg. "profile/user/My.pf" gives the parts profile, user and My.pf, and maps to "<user
  // folder>/user.pkg/profile/user/My.pf".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) names_user_folder |= parts[i] == "user";
  // Only folder components count (a file called "lang" is not the lang folder), and
  // only the first: a package never holds another one.
  std::string mapped;
  std::string_view package;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    const bool is_folder = i + 1 < parts.size();
    if (package.empty() && is_folder) {
      if (part == "Skin") {
        package = kDataPackageName;
        mapped += "data.pkg/skin/";
        continue;
      }
      if (part == "lang") {
        package = kDataPackageName;
        mapped += "data.pkg/lang/";
        continue;
      }
      if (part == "profile") {
        package = names_user_folder ? kUserPackageName : kDataPackageName;
        mapped += std::string(package) + "/profile/";
        continue;
      }
    }
    mapped += std::string(part);
    // A trailing empty part adds nothing, so "<program>/Skin/" maps to "<program>/data.pkg/skin/".
    if (is_folder) mapped += "/";
  }
  if (package.empty()) return std::string(path);
  const std::filesystem::path& base = package == kUserPackageName ? roots.user_folder : roots.program_folder;
  // The part before the resource folder stays (e.g. <program>/x/Skin/a -> <program>/x/data.pkg/...).
  return base.string() + "/" + mapped;
}

std::string PackageOf(std::string_view mapped_path) {
  std::size_t end = PackageComponentEnd(mapped_path);
  return end == std::string_view::npos ? std::string() : std::string(mapped_path.substr(0, end));
}

std::string MemberOf(std::string_view mapped_path) {
  std::size_t end = PackageComponentEnd(mapped_path);
  // A path ending just after the package name, with or without a separator, gives an empty member.
  if (end == std::string_view::npos || end >= mapped_path.size()) return {};
  return WithForwardSlashes(mapped_path.substr(end + 1));
}

bool IsSafeMemberName(std::string_view member) {
  if (member.empty() || member.front() == '/' || member.front() == '\\') return false;
  if (member.size() >= 2 && member[1] == ':') return false;  // C:...
  if (member.find('\0') != std::string_view::npos) return false;
  std::vector<std::string_view> parts = Components(member);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "." || parts[i] == "..") return false;
    // Empty only as the last part: "folder/" names a folder entry.
    if (parts[i].empty() && i + 1 != parts.size()) return false;
  }
  return true;
}

}  // namespace tonecast::config
