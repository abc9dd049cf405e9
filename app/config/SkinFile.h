#pragma once
// One skin's description (skin.ini, or skin_<code>.ini for the current language)
// and the images it names. Every skinnable window reads its own section through
// one of these; values come through the shared INI document, so repeated reads of
// one description are served from memory.
//
// Colours are COLORREF values, 0x00BBGGRR, taken as they stand, except in the
// "Menu" section, where they are written 0xRRGGBB and swapped on reading.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonecast::config {

class LanguageManager;

inline constexpr std::size_t kSkinTextBufferBytes = 1024;
inline constexpr std::size_t kSkinNameBufferBytes = 256;

struct SkinMargins {
  std::int32_t left = 2;
  std::int32_t right = 2;
  std::int32_t top = 2;
  std::int32_t bottom = 2;
  std::int32_t vspacing = 2;
  std::int32_t hspacing = 2;
  std::int32_t border = 0;
};

struct SkinFont {
  std::string name;
  std::int32_t size_tenths = 90;  // tenths of a point
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  std::int32_t charset = 1;  // the language file's CHARSET
};

// Red and blue swapped: 0xRRGGBB <-> 0xBBGGRR.
constexpr std::uint32_t SwapRedBlue(std::uint32_t color) {
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}

class SkinFile {
 public:
  // `language` gives the localised description and image names and the font
  // character set (null: the program's language manager).
  explicit SkinFile(const LanguageManager* language = nullptr);

  // Points at a skin folder (<program>/Skin/<name>). True when its description
  // has a non-empty Main/Name.
  bool SetFolder(std::string_view folder);
  const std::string& Folder() const { return folder_; }
  // The display name (Main/Name), "" when absent.
  std::string GetName() const;

  // An empty section means "Main".
  std::int32_t GetInt(std::string_view key, std::int32_t default_value, std::string_view section = {}) const;
  std::string GetText(std::string_view key, std::string_view default_value, std::string_view section = {}) const;
  // A colour in display (BGR) order; see the note at the top.
  std::uint32_t GetColor(std::string_view key, std::uint32_t default_value, std::string_view section = {}) const;
  // The five font keys with `prefix` ("" or "Title"); the name defaults to the
  // section's own default (DefaultFontName).
  SkinFont GetFont(std::string_view section, std::string_view prefix = {}) const;
  // "Tohama" for Caption, the Menu font's name for PopupMenu, else "MS Shell Dlg".
  std::string DefaultFontName(std::string_view section) const;
  SkinMargins GetMargins(std::string_view section) const;

  // <folder>/<file name>, replaced by its localised form when that exists.
  std::string ImagePath(std::string_view file_name) const;
  // The bytes of a named image; nullopt when the name is empty or the image missing.
  std::optional<std::string> ReadImage(std::string_view file_name) const;
  // The bytes of a corner region bitmap; only a file that starts "BM" counts.
  std::optional<std::string> ReadRegionBitmap(std::string_view file_name) const;

  // The description file read (localised when present).
  std::string DescriptionPath() const;

 private:
  const LanguageManager& Language() const;

  const LanguageManager* language_;
  std::string folder_;
};

// Whether bytes start with the BMP signature.
bool HasBitmapSignature(std::string_view bytes);

}  // namespace tonecast::config
