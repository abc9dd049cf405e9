/*
 * Implements SettingsStore on top of the key file. Each public call builds its key path and runs
 * Access, which takes the lock, reads and parses the file, hands the document to a callback, and
 * writes the whole document back only when the callback reports a change and the lock is held. A
 * read that finds nothing usable stores its default during the same access. Names and subkeys that
 * could not survive a round trip through the file are refused before any file is touched.
 */
#include "app/config/SettingsStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "app/config/SettingsKeyFile.h"
#include "app/platform/AtomicFile.h"
#include "app/platform/FileLock.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::config {
namespace {

// A settings file beyond this is not ours to parse (every value is bounded by
// kMaxSettingTextBytes, and there are a few dozen of them).
constexpr std::size_t kMaxKeyFileBytes = 16 * 1024 * 1024;

// Example: subkey "x" gives Software\Brightfen\Tonecast\Settings\x; an empty subkey gives the
// Settings key itself.
std::string KeyPath(std::string_view subkey) {
  std::string path(kSettingsKeyPath);
  if (!subkey.empty()) path += "\\" + std::string(subkey);
  return path;
}

// Brackets would break the "[path]" header line, and line breaks would split it.
bool IsStorableSubkey(std::string_view subkey) {
  for (char c : subkey) {
    if (c == '[' || c == ']' || c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

// One open-access-close sequence. `access` sees the current document (empty when
// the file is missing or cannot be read) and returns true when it changed it; the
// change is then written back, if the file could be read and the lock is held.
// The result tells whether a wanted write succeeded.
struct AccessResult {
  bool written = false;
};

AccessResult Access(const std::filesystem::path& key_file, const std::filesystem::path& lock_file,
                    const std::function<bool(SettingsKeyFile&)>& access) {
  // The lock is taken before reading. Reads still run when it is not held, but the write at the
  // end needs it.
  platform::FileLock lock(lock_file);
  SettingsKeyFile document;
  struct stat state {};
  AccessResult result;
  // stat tells a missing file (ENOENT, an empty document that is created on the first change)
  // apart from one that exists but cannot be read.
  if (::stat(key_file.c_str(), &state) == 0) {
    std::optional<std::string> text = platform::ReadWholeFile(key_file, kMaxKeyFileBytes);
    if (!text) {
      // Present but unreadable or oversized: look at nothing and never replace it,
      // or every other value in it would be lost.
      access(document);
      return result;
    }
    document = SettingsKeyFile::Parse(*text);
  } else if (errno != ENOENT) {
    access(document);
    return result;
  }
  if (access(document) && lock.Held()) {
    result.written = platform::ReplaceFileAtomically(key_file, document.Serialize());
  }
  return result;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path key_file)
    : key_file_(std::move(key_file)), lock_file_(key_file_.string() + ".lock") {}

SettingsStore& SettingsStore::Default() {
  // A function-local static, so the path is built once, on the first call.
  static SettingsStore store(platform::ConfigHome() / "Brightfen" / "Tonecast" / "settings.keys");
  return store;
}

std::string SettingsStore::ProgramFolder() { return platform::ProgramFolder().string(); }

std::int32_t SettingsStore::ReadInt(std::string_view name, std::int32_t default_value,
                                    std::string_view subkey) const {
  // A refused name or subkey returns the default without opening the file.
  if (!IsStorableValueName(name) || !IsStorableSubkey(subkey)) return default_value;
  const std::string key_path = KeyPath(subkey);
  std::int32_t result = default_value;
  Access(key_file_, lock_file_, [&](SettingsKeyFile& document) {
    const KeyValue* value = document.Find(key_path, name);
    // A missing value, a value of the other kind, or undecodable decimal text all fall through to
    // Set, which replaces it with the default; result then stays the default.
    if (value != nullptr && value->kind == KeyValueKind::kDword) {
      if (auto number = ParseDwordText(value->data)) {
        result = *number;
        return false;
      }
    }
    document.Set(key_path, name, KeyValueKind::kDword, std::to_string(default_value));
    return true;
  });
  return result;
}

bool SettingsStore::WriteInt(std::string_view name, std::int32_t value,
                             std::string_view subkey) const {
  if (!IsStorableValueName(name) || !IsStorableSubkey(subkey)) return false;
  const std::string key_path = KeyPath(subkey);
  // The result is the written flag, so it is false when the lock is not held, the file cannot be
  // read, or the atomic replace fails.
  return Access(key_file_, lock_file_, [&](SettingsKeyFile& document) {
           document.Set(key_path, name, KeyValueKind::kDword, std::to_string(value));
           return true;
         }).written;
}

std::string SettingsStore::ReadString(std::string_view name, std::string_view default_value,
                                      std::string_view subkey) const {
  if (!IsStorableValueName(name) || !IsStorableSubkey(subkey)) return std::string(default_value);
  const std::string key_path = KeyPath(subkey);
  std::string result(default_value);
  Access(key_file_, lock_file_, [&](SettingsKeyFile& document) {
    const KeyValue* value = document.Find(key_path, name);
    // Text of kMaxSettingTextBytes or more counts as missing and is replaced by the default.
    if (value != nullptr && value->kind == KeyValueKind::kString &&
        value->data.size() < kMaxSettingTextBytes) {
      result = value->data;
      return false;
    }
    // A default that is too long is still returned, but it is never stored.
    if (default_value.size() >= kMaxSettingTextBytes) return false;
    document.Set(key_path, name, KeyValueKind::kString, std::string(default_value));
    return true;
  });
  return result;
}

bool SettingsStore::WriteString(std::string_view name, std::string_view value,
                                std::string_view subkey) const {
  if (!IsStorableValueName(name) || !IsStorableSubkey(subkey)) return false;
  if (value.size() >= kMaxSettingTextBytes || value.find('\0') != std::string_view::npos) return false;
  const std::string key_path = KeyPath(subkey);
  return Access(key_file_, lock_file_, [&](SettingsKeyFile& document) {
           document.Set(key_path, name, KeyValueKind::kString, std::string(value));
           return true;
         }).written;
}

// Reads the product key, not the Settings key. The callback always returns false, so a missing
// value is never written.
std::string SettingsStore::ProductName() const {
  std::string result;
  Access(key_file_, lock_file_, [&](SettingsKeyFile& document) {
    const KeyValue* value = document.Find(kProductKeyPath, "product_name");
    if (value != nullptr && value->kind == KeyValueKind::kString &&
        value->data.size() < kMaxSettingTextBytes) {
      result = value->data;
    }
    return false;
  });
  return result;
}

}  // namespace tonecast::config
