/*
 * Parses and formats the value text of [Parameter] keys. ParseParameterValue takes the part from
 * the last '{' as the preset list and splits the rest at commas into flags, default and value. It
 * strips quotes and blanks from each field. FormatParameterValue writes the same layout back, so
 * its output parses into the same fields. The text helpers trim and compare ASCII only.
 */
#include "app/config/ProfileValue.h"

#include <algorithm>

#include "app/config/ConverterOptionTable.h"

namespace tonecast::config {
namespace {

constexpr std::size_t kValueFields = 3;  // flags, default, value

// Every double quote is dropped, wherever it stands, not only those at the ends.
std::string WithoutQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '"') out.push_back(c);
  }
  return out;
}

// Quotes are removed first, then blanks trimmed, so `" Auto "` reads as "Auto".
std::string CleanField(std::string_view field) {
  return std::string(TrimBlanks(WithoutQuotes(field)));
}

// Flags are bar-separated words. Only "readonly", in any case, sets a bit, and other words such as
// "0" are ignored, so "0|READONLY" gives PARAMF_READONLY.
uint32_t ParseFlags(std::string_view field) {
  uint32_t flags = 0;
  while (true) {
    const std::size_t bar = field.find('|');
    if (EqualsIgnoringCase(TrimBlanks(field.substr(0, bar)), "readonly")) flags |= PARAMF_READONLY;
    if (bar == std::string_view::npos) break;
    field.remove_prefix(bar + 1);
  }
  return flags;
}

// Splits at commas into at most three fields. A field that starts directly with
// a quote runs to the first comma after its closing quote.
std::vector<std::string_view> SplitValueFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t position = 0;
  // The `<=` lets a text that ends in a comma yield a last, empty field.
  while (fields.size() < kValueFields && position <= text.size()) {
    std::size_t search_from = position;
    // Jumping to the closing quote only moves where the comma search starts; the field keeps its
    // quotes, and CleanField removes them.
    if (position < text.size() && text[position] == '"') {
      const std::size_t closing = text.find('"', position + 1);
      search_from = closing == std::string_view::npos ? text.size() : closing;
    }
    const std::size_t comma = text.find(',', search_from);
    if (comma == std::string_view::npos) {
      fields.push_back(text.substr(position));
      break;
    }
    fields.push_back(text.substr(position, comma - position));
    position = comma + 1;
  }
  return fields;
}

std::vector<std::string> ParsePresets(std::string_view part) {
  part = TrimBlanks(part);
  if (!part.empty() && part.front() == '{') part.remove_prefix(1);
  part = TrimBlanks(part);
  if (!part.empty() && part.back() == '}') part.remove_suffix(1);
  std::vector<std::string> presets;
  // At most kMaxPresets entries are kept, and any further presets are dropped.
  while (presets.size() < kMaxPresets) {
    const std::size_t comma = part.find(',');
    std::string preset = CleanField(part.substr(0, comma));
    // A preset list ends at its first empty slot.
    if (preset.empty()) break;
    presets.push_back(std::move(preset));
    if (comma == std::string_view::npos) break;
    part.remove_prefix(comma + 1);
  }
  return presets;
}

}  // namespace

// Only spaces and tabs count as blanks, so line breaks survive trimming.
std::string_view TrimBlanks(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Texts of different lengths never match, and only A to Z are folded, so other bytes must be
// identical.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

ParameterValue ParseParameterValue(std::string_view text) {
  ParameterValue parsed;
  // Example: `0, "Auto", "44100", {"22050", "44100"}` gives flags 0, default Auto, value 44100 and
  // two presets.
  const std::size_t brace = text.rfind('{');
  std::string_view head = text;
  if (brace != std::string_view::npos) {
    parsed.presets = ParsePresets(text.substr(brace));
    head = text.substr(0, brace);
  }
  const std::vector<std::string_view> fields = SplitValueFields(head);
  // Missing fields keep their empty defaults, so a text with only flags still parses.
  if (!fields.empty()) parsed.flags = ParseFlags(fields[0]);
  if (fields.size() > 1) parsed.default_value = CleanField(fields[1]);
  if (fields.size() > 2) parsed.value = CleanField(fields[2]);
  return parsed;
}

std::string FormatParameterValue(uint32_t flags, std::string_view default_value,
                                 std::string_view value, std::span<const std::string> presets) {
  // Example: flags 0, default Auto, value 128 and no presets give `0, "Auto", "128"`; presets a
  // and b append `, {"a", "b"}`.
  std::string text = (flags & PARAMF_READONLY) != 0 ? "READONLY" : "0";
  text += ", \"";
  text += default_value;
  text += "\", \"";
  text += value;
  text += '"';
  if (!presets.empty()) {
    text += ", {";
    for (std::size_t i = 0; i < presets.size(); ++i) {
      if (i != 0) text += ", ";
      text += '"';
      text += presets[i];
      text += '"';
    }
    text += '}';
  }
  return text;
}

}  // namespace tonecast::config
