/*
 * Reads one skin's description and images, using the language manager to pick localised file
 * names. SetFolder comes first. Each getter then rebuilds DescriptionPath from folder_ and reads
 * through the INI helpers, where an empty section means Main. GetColor swaps red and blue only for
 * the Menu section, and GetFont builds on GetText and GetInt with a per-section default name.
 */
#include "app/config/SkinFile.h"

#include "app/config/IniDocument.h"
#include "app/config/LanguageManager.h"
#include "app/config/PackageArchive.h"

namespace tonecast::config {
namespace {

std::string_view SectionOrMain(std::string_view section) { return section.empty() ? "Main" : section; }

std::string Joined(std::string_view a, std::string_view b, std::string_view c) {
  std::string text(a);
  text += b;
  text += c;
  return text;
}

}  // namespace

// language may be null; Language() then falls back to the shared manager on every call.
SkinFile::SkinFile(const LanguageManager* language) : language_(language) {}

const LanguageManager& SkinFile::Language() const {
  return language_ != nullptr ? *language_ : LanguageManager::Shared();
}

bool SkinFile::SetFolder(std::string_view folder) {
  folder_ = std::string(folder);
  while (!folder_.empty() && (folder_.back() == '/' || folder_.back() == '\\')) folder_.pop_back();
  // Trailing separators are stripped, so ".../Blue/" still yields ".../Blue/skin.ini". folder_ is
  // kept even when the result is false.
  return !GetName().empty();
}

std::string SkinFile::DescriptionPath() const { return Language().LocalizedPath(folder_ + "/skin.ini", true); }

std::string SkinFile::GetName() const {
  std::string name;
  // The name is read with a buffer of kSkinNameBufferBytes.
  ReadIniString("Main", "Name", "", name, kSkinNameBufferBytes, DescriptionPath());
  return name;
}

std::int32_t SkinFile::GetInt(std::string_view key, std::int32_t default_value, std::string_view section) const {
  return ReadIniInt(SectionOrMain(section), key, default_value, DescriptionPath());
}

std::string SkinFile::GetText(std::string_view key, std::string_view default_value, std::string_view section) const {
  std::string value;
  ReadIniString(SectionOrMain(section), key, default_value, value, kSkinTextBufferBytes, DescriptionPath());
  return value;
}

std::uint32_t SkinFile::GetColor(std::string_view key, std::uint32_t default_value, std::string_view section) const {
  const std::string_view name = SectionOrMain(section);
  if (name == "Menu") {
    // Written 0xRRGGBB; the default is already in display order.
    const std::int32_t missing = -1;
    const std::int32_t value = ReadIniInt(name, key, missing, DescriptionPath());
    if (value == missing) return default_value;
    // Example: 0x336699 is stored and 0x996633 is returned.
    return SwapRedBlue(static_cast<std::uint32_t>(value));
  }
  // The default's bits pass through the signed read unchanged, so a colour above INT32_MAX comes
  // back as given.
  return static_cast<std::uint32_t>(ReadIniInt(name, key, static_cast<std::int32_t>(default_value), DescriptionPath()));
}

std::string SkinFile::DefaultFontName(std::string_view section) const {
  if (section == "Caption") return "Tohama";
  if (section == "PopupMenu") return GetText("FontName", "MS Shell Dlg", "Menu");
  return "MS Shell Dlg";
}

SkinFont SkinFile::GetFont(std::string_view section, std::string_view prefix) const {
  SkinFont font;
  // With prefix "Title" the keys become TitleFontName, TitleFontSize and so on.
  font.name = GetText(Joined(prefix, "FontName", ""), DefaultFontName(section), section);
  font.size_tenths = GetInt(Joined(prefix, "FontSize", ""), 90, section);
  font.weight = GetInt(Joined(prefix, "FontWeight", ""), 400, section);
  font.italic = GetInt(Joined(prefix, "FontItalic", ""), 0, section) != 0;
  font.underline = GetInt(Joined(prefix, "FontUnderline", ""), 0, section) != 0;
  // The character set comes from the language, not from the skin.
  font.charset = Language().GetCharset();
  return font;
}

SkinMargins SkinFile::GetMargins(std::string_view section) const {
  SkinMargins margins;
  margins.left = GetInt("LeftMargin", 2, section);
  margins.right = GetInt("RightMargin", 2, section);
  margins.top = GetInt("TopMargin", 2, section);
  margins.bottom = GetInt("BottomMargin", 2, section);
  margins.vspacing = GetInt("VSpacing", 2, section);
  margins.hspacing = GetInt("HSpacing", 2, section);
  margins.border = GetInt("BorderWidth", 0, section);
  return margins;
}

std::string SkinFile::ImagePath(std::string_view file_name) const {
  std::string_view name = file_name;
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  // Leading separators are stripped, so "/top.bmp" is joined as "<folder>/top.bmp" without a
  // doubled separator.
  return Language().LocalizedPath(Joined(folder_, "/", name), true);
}

std::optional<std::string> SkinFile::ReadImage(std::string_view file_name) const {
  // An empty folder means SetFolder was never called; nothing is read.
  if (file_name.empty() || folder_.empty()) return std::nullopt;
  return ReadImageFile(ImagePath(file_name));
}

std::optional<std::string> SkinFile::ReadRegionBitmap(std::string_view file_name) const {
  std::optional<std::string> bytes = ReadImage(file_name);
  if (!bytes || !HasBitmapSignature(*bytes)) return std::nullopt;
  return bytes;
}

bool HasBitmapSignature(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

}  // namespace tonecast::config
