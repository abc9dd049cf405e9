// The package reader on hostile archives: the input becomes data.pkg (or, when its
// length is odd, user.pkg) in a scratch program folder; every listed member is
// looked up and read, and a user package is written to once. (The choice by length
// parity lets either kind of seed be a whole, valid archive.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/config/IniDocument.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackageFinder.h"
#include "app/config/PackagePath.h"

namespace {

const std::string& ScratchRoot() {
  static const std::string root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tonecast-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    std::filesystem::create_directories(pattern + "/app");
    std::filesystem::create_directories(pattern + "/user");
    tonecast::config::SetResourceRoots({pattern + "/app", pattern + "/user"});
    return pattern;
  }();
  return root;
}

void ListAndRead(const std::string& pattern) {
  tonecast::config::PackageFinder finder;
  for (bool more = finder.FindFile(pattern); more;) {
    more = finder.FindNextFile();
    tonecast::config::Exists(finder.GetFilePath());
    tonecast::config::ReadMember(finder.GetFilePath());
    if (finder.IsDirectory()) ListAndRead(finder.GetFilePath() + "/");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = ScratchRoot();
  const bool user = size % 2 == 1;
  const std::string package = user ? root + "/user/user.pkg" : root + "/app/data.pkg";
  tonecast::config::ClosePackage(root + "/app/data.pkg");
  tonecast::config::ClosePackage(root + "/user/user.pkg");
  std::filesystem::remove(root + "/app/data.pkg");
  std::filesystem::remove(root + "/user/user.pkg");
  std::ofstream(package, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  if (user) {
    ListAndRead(root + "/app/profile/user/*.pf");
    std::string value;
    tonecast::config::ReadIniString("Main", "Format", "", value, 260, root + "/app/profile/user/a.pf");
    tonecast::config::WriteIniString("Main", "Format", "mp3", root + "/app/profile/user/a.pf");
  } else {
    ListAndRead(root + "/app/data.pkg/");
    ListAndRead(root + "/app/Skin/*.*");
    tonecast::config::ReadTextLines(root + "/app/lang/English.lang");
    std::string value;
    tonecast::config::ReadIniString("Main", "Format", "", value, 260, root + "/app/profile/mp3.pf");
  }
  return 0;
}
