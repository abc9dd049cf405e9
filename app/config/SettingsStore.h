#pragma once
// The settings store: named integer (DWORD) and text values under one key of the
// user's settings, kept in a typed key file (see SettingsKeyFile.h) at
// $XDG_CONFIG_HOME/Brightfen/Tonecast/settings.keys.
//
// There is no in-memory cache. Every call is one self-contained access: take the
// advisory lock on "<file>.lock", read the file, and when something changes write
// the whole file anew (temporary file, fsync, rename). Threads and processes may
// therefore read and write at once without losing a value; a crash leaves either
// the old file or the new one.
//
// A read of a missing value, or of one of the wrong kind or not parseable as its
// kind, writes the default at once and returns it. When the folder or the file
// cannot be read or written, reads return their default (or the stored value if it
// can still be read) and writes return false; nothing is reported.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tonecast::config {

inline constexpr std::string_view kProductKeyPath = "Software\\Brightfen\\Tonecast";
inline constexpr std::string_view kSettingsKeyPath = "Software\\Brightfen\\Tonecast\\Settings";

// Text values of this many bytes or more read as missing (and are replaced by their
// default); writes of such values are refused. Paths on Linux are longer than the
// 260-byte buffers of old, so the bound is only there to keep a damaged file sane.
inline constexpr std::size_t kMaxSettingTextBytes = 32 * 1024;

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path key_file);

  // The store of this user: $XDG_CONFIG_HOME/Brightfen/Tonecast/settings.keys
  // (the location is fixed at the first call).
  static SettingsStore& Default();

  // The program folder (folder of the executable), without a trailing separator.
  static std::string ProgramFolder();

  std::int32_t ReadInt(std::string_view name, std::int32_t default_value,
                       std::string_view subkey = {}) const;
  bool WriteInt(std::string_view name, std::int32_t value, std::string_view subkey = {}) const;
  std::string ReadString(std::string_view name, std::string_view default_value,
                         std::string_view subkey = {}) const;
  bool WriteString(std::string_view name, std::string_view value,
                   std::string_view subkey = {}) const;

  // product_name under the product key; empty when missing, unreadable or too
  // long. Never written.
  std::string ProductName() const;

  const std::filesystem::path& KeyFilePath() const { return key_file_; }

 private:
  std::filesystem::path key_file_;
  std::filesystem::path lock_file_;
};

}  // namespace tonecast::config
