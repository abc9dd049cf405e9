#include "app/cdaudio/CueParseErrorText.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/config/LanguageManager.h"
#include "app/config/TextMarks.h"

namespace tonecast::cdaudio {
namespace {

constexpr uint32_t kCannotOpenSheet = 37500;
constexpr uint32_t kSheetTooLarge = 37501;
constexpr uint32_t kSyntaxError = 37502;
constexpr uint32_t kSyntaxErrorAtToken = 37503;
constexpr uint32_t kParserTooDeep = 37504;
constexpr uint32_t kScannerFailed = 37505;
constexpr uint32_t kOutOfMemory = 37506;
constexpr uint32_t kNoAudioTrack = 37507;

std::string Text(uint32_t id, std::initializer_list<std::string_view> values = {}) {
  return config::FillTextMarks(config::LanguageManager::Shared().GetString(id), values);
}

}  // namespace

std::string CueParseErrorText(const std::filesystem::path& sheet, const CueParseError& error) {
  const std::string path = sheet.string();
  const std::string line = std::to_string(error.line);
  switch (error.fault) {
    case CueParseFault::kNone: return {};
    case CueParseFault::kUnreadable: return Text(kCannotOpenSheet, {path});
    case CueParseFault::kTooLarge: return Text(kSheetTooLarge, {path, std::to_string(kCueMaxFileBytes)});
    case CueParseFault::kSyntax:
      if (error.token.empty()) return Text(kSyntaxError, {line});
      // Language files cannot hold the ASCII quote; every language shows it.
      return Text(kSyntaxErrorAtToken, {line, "\"" + error.token + "\""});
    case CueParseFault::kTooDeep: return Text(kParserTooDeep, {line});
    case CueParseFault::kOutOfMemory: return Text(kOutOfMemory);
    case CueParseFault::kScannerFailed: return Text(kScannerFailed, {line});
    case CueParseFault::kNoAudioTrack: return Text(kNoAudioTrack);
  }
  return {};
}

}  // namespace tonecast::cdaudio
