#include "app/config/ArgumentBuilder.h"

#include <array>
#include <limits>

#include "app/config/ConverterOptionTable.h"
#include "app/config/Profile.h"
#include "app/config/ProfileValue.h"

namespace tonecast::config {
namespace {

// The converter reads this byte back as a double quote; a real quote would end
// the quoted value in the argument text.
constexpr char kQuoteStandIn = '\x0B';

bool IsTrueWord(std::string_view value) {
  return EqualsIgnoringCase(value, "true") || EqualsIgnoringCase(value, "yes");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits at `position`; false when there are none or the number
// passes `limit`.
bool ReadNumber(std::string_view text, std::size_t& position, int64_t limit, int64_t& number,
                std::size_t max_digits = 18) {
  const std::size_t start = position;
  number = 0;
  while (position < text.size() && IsDigit(text[position])) {
    if (position - start >= max_digits) return false;
    number = number * 10 + (text[position] - '0');
    if (number > limit) return false;
    ++position;
  }
  return position > start;
}

// The most whole seconds whose microseconds still fit a signed 64-bit integer.
constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / 1'000'000 - 1;

// HH:MM:SS: three runs of digits of any length joined by colons (so "01:75:00" is
// 8100 s); on success `position` is after it. False when the total does not fit.
bool ReadClockTime(std::string_view text, std::size_t& position, int64_t& seconds) {
  std::size_t at = position;
  int64_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != ':') return false;
      ++at;
    }
    if (!ReadNumber(text, at, kMaxSeconds, parts[i])) return false;
  }
  const int64_t hours = parts[0];
  const int64_t minutes = parts[1];
  const int64_t secs = parts[2];
  // Each part is at most kMaxSeconds, so these checks cannot overflow themselves.
  if (hours > kMaxSeconds / 3600 || minutes > kMaxSeconds / 60) return false;
  const int64_t whole = hours * 3600 + minutes * 60;
  if (whole > kMaxSeconds - secs) return false;
  position = at;
  seconds = whole + secs;
  return true;
}

struct NamedSize {
  std::string_view name;
  FrameSize size;
};

constexpr std::array<NamedSize, 12> kNamedSizes{{
    {"ntsc", {720, 480}},
    {"pal", {720, 576}},
    {"qntsc", {352, 240}},
    {"qpal", {352, 288}},
    {"sntsc", {640, 480}},
    {"spal", {768, 576}},
    {"film", {352, 240}},
    {"ntsc-film", {352, 240}},
    {"sqcif", {128, 96}},
    {"qcif", {176, 144}},
    {"cif", {352, 288}},
    {"4cif", {704, 576}},
}};

// Like strtol: leading blanks, an optional sign, digits. Fails on no digits
// or a number beyond int32.
bool ReadSignedInt32(std::string_view text, std::size_t& position, int32_t& out) {
  while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
  bool negative = false;
  if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
    negative = text[position] == '-';
    ++position;
  }
  int64_t number = 0;
  if (!ReadNumber(text, position, std::numeric_limits<int32_t>::max(), number, 10)) return false;
  out = static_cast<int32_t>(negative ? -number : number);
  return true;
}

}  // namespace

int64_t ParseDuration(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
  bool negative = false;
  if (position < text.size() && text[position] == '-') {
    negative = true;
    ++position;
  }
  int64_t seconds = 0;
  if (!ReadClockTime(text, position, seconds)) {
    if (!ReadNumber(text, position, kMaxSeconds, seconds)) return 0;
  }
  int64_t micros = 0;
  if (position < text.size() && text[position] == '.') {
    ++position;
    for (int64_t unit = 100'000; unit >= 1 && position < text.size() && IsDigit(text[position]);
         unit /= 10, ++position) {
      micros += unit * (text[position] - '0');
    }
  }
  const int64_t total = seconds * 1'000'000 + micros;
  return negative ? -total : total;
}

FrameSize ParseFrameSize(std::string_view text) {
  for (const NamedSize& named : kNamedSizes) {
    if (text == named.name) return named.size;
  }
  std::size_t position = 0;
  FrameSize size;
  if (!ReadSignedInt32(text, position, size.width)) return {};
  if (position < text.size()) ++position;  // the one separator character
  if (!ReadSignedInt32(text, position, size.height)) return {};
  if (size.width < 1 || size.height < 1) return {};
  return size;
}

BuiltArguments BuildArgumentsFrom(std::span<const ProfileParameter> parameters) {
  BuiltArguments built;
  bool want_v1 = false;
  bool want_v2 = false;
  bool tag_seen = false;

  for (const ProfileParameter& parameter : parameters) {
    const std::string_view name = parameter.name;
    const uint32_t flags = OptionFlags(name);
    // The volume reaches the converter through the command-line frame only.
    if (EqualsIgnoringCase(name, "vol_factor")) continue;
    if (parameter.value.empty() || (flags & OPTF_NOT_PASSED) != 0) continue;
    if ((flags & OPTF_TAG_FIELD) != 0) tag_seen = true;
    if ((flags & OPTF_SWITCH) != 0) {
      if (!IsTrueWord(parameter.value)) continue;
      if (name == "id3v1") {
        want_v1 = true;
      } else if (name == "id3v2") {
        want_v2 = true;
      } else {
        built.options.push_back({"-" + std::string(name), std::nullopt});
      }
      continue;
    }
    if (EqualsIgnoringCase(name, "ss")) {
      built.parsed.start_offset_us = ParseDuration(parameter.value);
    } else if (EqualsIgnoringCase(name, "t")) {
      built.parsed.duration_us = ParseDuration(parameter.value);
    } else if (EqualsIgnoringCase(name, "s")) {
      // The converter takes the size as WxH; a named size ("pal", "352x288 (cif)")
      // or Auto would reach it unreadable, and the size chosen would be lost.
      built.parsed.frame_size = ParseFrameSize(parameter.value);
      const FrameSize& size = built.parsed.frame_size;
      if (size.width > 0 && size.height > 0)
        built.options.push_back({"-s", std::to_string(size.width) + "x" + std::to_string(size.height)});
      continue;
    } else if (EqualsIgnoringCase(name, "outfilename")) {
      built.parsed.output_file_name = parameter.value;
      continue;
    }
    const bool keep_case = (flags & OPTF_KEEP_CASE) != 0;
    const bool is_default = keep_case ? parameter.value == parameter.default_value
                                      : EqualsIgnoringCase(parameter.value, parameter.default_value);
    if (is_default) continue;
    std::string value(TrimBlanks(parameter.value));
    if (!keep_case) value = ToLowerAscii(value);
    for (char& c : value) {
      if (c == '"') c = kQuoteStandIn;
    }
    built.options.push_back({"-" + std::string(name), std::move(value)});
  }

  // ID3 switches only with a tag value to write, and always last.
  if (tag_seen && want_v1) built.options.push_back({"-id3v1", std::nullopt});
  if (tag_seen && want_v2) built.options.push_back({"-id3v2", std::nullopt});
  return built;
}

std::vector<std::string> ArgumentListOf(std::span<const PassedOption> options) {
  std::vector<std::string> list;
  for (const PassedOption& option : options) {
    list.push_back(option.name);
    if (option.value) list.push_back(*option.value);
  }
  return list;
}

std::string ArgumentTextOf(std::span<const PassedOption> options) {
  std::string text;
  for (const PassedOption& option : options) {
    if (!text.empty()) text += ' ';
    text += option.name;
    text += ' ';
    if (option.value) text += '"' + *option.value + "\" ";
  }
  return text;
}

}  // namespace tonecast::config
