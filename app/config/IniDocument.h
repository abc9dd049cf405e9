#pragma once
// The INI document through which profiles and skin descriptions (package members)
// are read and written.
//
// The program holds one document: the mapped path of the member it holds and its
// lines. Reads of the same data-package member are served from the held lines;
// members of user.pkg are read again on every access. Writes rewrite the member in
// user.pkg at once. The ini lock serialises every call, as they share the single
// held document; it is taken before the package lock, never after.
//
// Text: lines separated by CR LF. A section header is a line of three or more
// characters starting with "[" and ending with "]"; sections are found by exact,
// case-sensitive comparison of the whole line. A key line lies between its header
// and the next one and contains "="; key and value are trimmed of blanks, then of
// tabs, and keys compare case-insensitively (first match wins). Written key lines
// read "key = value"; a new key goes directly below its section header.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

// The pieces of the INI syntax, shared with the fuzzer.
namespace ini {
// Splits at each CR LF; the rest after the last CR LF is a line when not empty.
std::vector<std::string> SplitLines(std::string_view text);
bool IsSectionHeader(std::string_view line);
// Index of the header line "[section]", or nullopt.
std::optional<std::size_t> FindSection(const std::vector<std::string>& lines, std::string_view section);
// Index of the first key line of that name after `header` and before the next
// header, or nullopt.
std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, std::size_t header,
                                   std::string_view key);
// The trimmed value of a key line.
std::string ValueOf(std::string_view line);
// Sets `key = value` in `section`: an existing key line (first match) is
// replaced, a new key goes directly below its section header, and a missing
// section is added at the end. The one place that writes INI keys.
void SetKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
            std::string_view value);
// The lines as text, each followed by `line_end`.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view line_end = "\r\n");
// The value as ReadIniInt reads it: hexadecimal when it holds "0x"/"0X", else
// the leading decimal digits (0 when none); saturated to 32 bits.
std::int32_t ParseIniInt(std::string_view value);
}  // namespace ini

class IniDocument {
 public:
  // The document of the program.
  static IniDocument& Shared();

  // Puts `default_value` (cut to buffer_size - 1 bytes) into `value`; then, when
  // the key is found, its value trimmed of blanks and stripped of surrounding
  // double quotes replaces it if it is shorter than `buffer_size`. Returns the
  // value's length, or 0 when the key was not found.
  std::size_t ReadIniString(std::string_view section, std::string_view key, std::string_view default_value,
                            std::string& value, std::size_t buffer_size, std::string_view path);
  std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t default_value,
                          std::string_view path);
  // True when the member could be created, loaded and saved with the key set.
  bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                      std::string_view path);

 private:
  // Under ini_lock_. False when the package or member is missing or unreadable.
  bool LoadDocument(const std::string& mapped_path);
  // The index of the key line, or nullopt; loads first.
  std::optional<std::size_t> FindValueLine(std::string_view section, std::string_view key,
                                           std::string_view path);

  std::mutex ini_lock_;             // the ini lock: guards held_path_ and lines_
  std::string held_path_;
  std::vector<std::string> lines_;
};

// The same operations on the shared document.
std::size_t ReadIniString(std::string_view section, std::string_view key, std::string_view default_value,
                          std::string& value, std::size_t buffer_size, std::string_view path);
std::int32_t ReadIniInt(std::string_view section, std::string_view key, std::int32_t default_value,
                        std::string_view path);
bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    std::string_view path);

}  // namespace tonecast::config
