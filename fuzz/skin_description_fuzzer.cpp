// Skin descriptions on hostile bytes: the input becomes skin.ini of a skin in a
// scratch data package, and every kind of value the windows read is read from it:
// names, integers, Menu colours, fonts with prefixes, margins, images and region
// bitmaps named by the description itself.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/config/LanguageManager.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"
#include "app/config/SkinFile.h"
#include "app/config/SkinManager.h"

namespace {

const std::string& ProgramFolder() {
  static const std::string folder = [] {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("skin-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    tonecast::config::SetResourceRoots({path, path});
    return path.string();
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tonecast::config;
  static std::uint64_t round = 0;
  const std::string& program = ProgramFolder();
  // A new folder name each round: the shared INI document keeps the last data
  // package member it read.
  const std::string name = "S" + std::to_string(++round);
  const std::string description(reinterpret_cast<const char*>(data), size);
  const std::string package = program + "/data.pkg";
  ClosePackage(package);
  if (!WritePackageFile(package, {{"skin/", ""},
                                  {"skin/" + name + "/", ""},
                                  {"skin/" + name + "/skin.ini", description},
                                  {"skin/" + name + "/a.bmp", "BMxx"}})) {
    return 0;
  }
  static LanguageManager language(nullptr, program);
  SkinFile skin(&language);
  const bool named = skin.SetFolder(program + "/Skin/" + name);
  if (named != !skin.GetName().empty()) __builtin_trap();
  if (skin.GetName().size() >= kSkinNameBufferBytes) __builtin_trap();
  for (const char* section : {"", "Main", "Menu", "PopupMenu", "Caption", "SideBar", "StatusBar"}) {
    skin.GetInt("BorderWidth", 0, section);
    skin.GetColor("ItemBgColor", 0, section);
    const SkinFont font = skin.GetFont(section);
    const SkinFont title = skin.GetFont(section, "Title");
    if (font.name.size() >= kSkinTextBufferBytes || title.name.size() >= kSkinTextBufferBytes) __builtin_trap();
    skin.GetMargins(section);
  }
  for (const char* key : {"RegionLT", "RegionRT", "StatusBarBg", "HeaderBack"}) {
    const std::string image = skin.GetText(key, "", "Main");
    if (auto bytes = skin.ReadRegionBitmap(image); bytes && !HasBitmapSignature(*bytes)) __builtin_trap();
    skin.ReadImage(image);
  }
  SkinManager manager(program, &language);
  if (manager.LoadSkin(name) && manager.CurrentSkinName() != name) __builtin_trap();
  return 0;
}
