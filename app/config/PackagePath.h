#pragma once
// Resource paths and the two packages.
//
// The program addresses its resources by ordinary paths below the program folder
// (<program>/profile/mp3.pf, <program>/profile/user/My.pf, <program>/Skin/Default/
// skin.ini, <program>/lang/x.lang). MapPath turns such a path into its package form:
// <program>/data.pkg/<member> for shipped resources, and <user data>/user.pkg/<member>
// for the user's own profiles (the program folder is read-only once installed, so
// user.pkg lives in $XDG_DATA_HOME/Tonecast).
//
// Only the part below a resource root is looked at, and only whole path
// components: a program folder such as /home/user/golang/app is never taken for
// "user/" or "lang/". Member names are written with "/" (as ZIP requires); "\"
// is accepted as a separator wherever a member name is read.
#include <filesystem>
#include <string>
#include <string_view>

namespace tonecast::config {

struct ResourceRoots {
  std::filesystem::path program_folder;  // holds data.pkg
  std::filesystem::path user_folder;     // holds user.pkg
};

// The roots in use: by default the program folder and $XDG_DATA_HOME/Tonecast.
// Guarded by their own lock; tests point them at scratch folders.
ResourceRoots CurrentResourceRoots();
void SetResourceRoots(ResourceRoots roots);

inline constexpr std::string_view kDataPackageName = "data.pkg";
inline constexpr std::string_view kUserPackageName = "user.pkg";

// The package form of a resource path. A path that already names a package, or
// that lies below neither root, comes back unchanged (a path below the program
// folder naming user.pkg is sent to the user folder).
std::string MapPath(std::string_view path);
// The package file of a mapped path ("" when it names no package) ...
std::string PackageOf(std::string_view mapped_path);
// ... and the member name in it, with "/" separators ("" when no package).
std::string MemberOf(std::string_view mapped_path);

// Whether a member name (after MemberOf) stays inside its package: not empty, not
// absolute, no "." or ".." component, no drive letter, no NUL.
bool IsSafeMemberName(std::string_view member);

// "\" becomes "/".
std::string WithForwardSlashes(std::string_view text);
// ASCII lower case; member lookups ignore case.
std::string LowerAscii(std::string_view text);

// Splits a path below one of the resource roots: the root (without trailing
// separator) and the part below it. False when the path is below neither.
bool SplitAtResourceRoot(std::string_view path, std::string& root, std::string& below);

}  // namespace tonecast::config
