// Packs the resource folders profile/, lang/ and skin/ into data.pkg.
//   pack_resources <resources folder> <output package>
// Members are named by their path below the resources folder, with "/"; every
// folder gets its own entry so that listings can tell folders from files. Hidden
// files (".gitkeep" and the like) are left out. The order is sorted, so the same
// resources always give the same package.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/config/PackageArchive.h"
#include "app/platform/AtomicFile.h"

namespace {

constexpr std::size_t kMaxResourceBytes = tonecast::config::kMaxMemberBytes;

bool IsHidden(const std::filesystem::path& path) {
  for (const auto& part : path) {
    if (part.string().starts_with(".")) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_resources RESOURCES_FOLDER OUTPUT_PACKAGE\n";
    return 2;
  }
  const std::filesystem::path resources = argv[1];
  std::vector<std::filesystem::path> entries;
  for (const char* folder : {"profile", "lang", "skin"}) {
    std::error_code error;
    if (!std::filesystem::is_directory(resources / folder, error)) continue;
    entries.push_back(folder);
    for (auto it = std::filesystem::recursive_directory_iterator(resources / folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::filesystem::path relative = std::filesystem::relative(it->path(), resources);
      if (!IsHidden(relative)) entries.push_back(relative);
    }
    if (error) {
      std::cerr << "pack_resources: cannot list " << (resources / folder) << ": " << error.message() << "\n";
      return 1;
    }
  }
  std::sort(entries.begin(), entries.end());

  std::vector<tonecast::config::PackageInput> members;
  for (const std::filesystem::path& entry : entries) {
    const std::filesystem::path full = resources / entry;
    if (std::filesystem::is_directory(full)) {
      members.push_back({entry.generic_string() + "/", {}});
      continue;
    }
    std::optional<std::string> content = tonecast::platform::ReadWholeFile(full, kMaxResourceBytes);
    if (!content) {
      std::cerr << "pack_resources: cannot read " << full << " (or larger than "
                << kMaxResourceBytes << " bytes)\n";
      return 1;
    }
    members.push_back({entry.generic_string(), std::move(*content)});
  }
  if (!tonecast::config::WritePackageFile(argv[2], members)) {
    std::cerr << "pack_resources: cannot write " << argv[2] << "\n";
    return 1;
  }
  // Part of the installed program: readable by everyone.
  std::error_code ignored;
  std::filesystem::permissions(argv[2], std::filesystem::perms(0644), ignored);
  return 0;
}
