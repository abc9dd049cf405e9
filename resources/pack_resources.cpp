// Packs the resource folders profile/, lang/ and skin/ into data.pkg.
//   pack_resources <resources folder> <output package> [<skins folder>]
// A skins folder (the rendered skin artwork) replaces <resources folder>/skin.
// Members are named by their path below the resources folder, with "/"; every
// folder gets its own entry so that listings can tell folders from files. Hidden
// files (".gitkeep" and the like) are left out. The order is sorted, so the same
// resources always give the same package.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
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
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: pack_resources RESOURCES_FOLDER OUTPUT_PACKAGE [SKINS_FOLDER]\n";
    return 2;
  }
  const std::filesystem::path resources = argv[1];
  // Each entry: its member name and the folder it lies below on disk.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> entries;
  for (const char* folder : {"profile", "lang", "skin"}) {
    std::filesystem::path source = resources / folder;
    if (argc == 4 && std::string_view(folder) == "skin") source = argv[3];
    std::error_code error;
    if (!std::filesystem::is_directory(source, error)) continue;
    entries.emplace_back(folder, source);
    for (auto it = std::filesystem::recursive_directory_iterator(source, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::filesystem::path relative = std::filesystem::path(folder) / std::filesystem::relative(it->path(), source);
      if (!IsHidden(relative)) entries.emplace_back(relative, it->path());
    }
    if (error) {
      std::cerr << "pack_resources: cannot list " << source << ": " << error.message() << "\n";
      return 1;
    }
  }
  std::sort(entries.begin(), entries.end());

  std::vector<tonecast::config::PackageInput> members;
  for (const auto& [entry, full] : entries) {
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
