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
constexpr uint32_t kParserTooDeep = 37504;
constexpr uint32_t kTracksUnallocated = 37505;
constexpr uint32_t kMoreTracksUnallocated = 37506;
constexpr uint32_t kNoAudioTrack = 37507;
constexpr uint32_t kScannerOutOfMemory = 37508;
constexpr uint32_t kScannerNoAction = 37509;
constexpr uint32_t kScannerEndOfBufferMissed = 37512;
constexpr uint32_t kScannerBufferOverflow = 37513;
constexpr uint32_t kScannerInputFailed = 37514;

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
    case CueParseFault::kSyntax: return Text(kSyntaxError, {line});
    case CueParseFault::kTooDeep: return Text(kParserTooDeep, {line});
    case CueParseFault::kTracksUnallocated: return Text(kTracksUnallocated);
    case CueParseFault::kMoreTracksUnallocated: return Text(kMoreTracksUnallocated);
    case CueParseFault::kScannerOutOfMemory: return Text(kScannerOutOfMemory);
    case CueParseFault::kScannerNoAction: return Text(kScannerNoAction);
    case CueParseFault::kScannerEndOfBufferMissed: return Text(kScannerEndOfBufferMissed);
    case CueParseFault::kScannerBufferOverflow: return Text(kScannerBufferOverflow);
    case CueParseFault::kScannerInputFailed: return Text(kScannerInputFailed);
    case CueParseFault::kNoAudioTrack: return Text(kNoAudioTrack);
  }
  return {};
}

}  // namespace tonecast::cdaudio
