/*
 * Turns a cue parse fault into a translated message. Each fault has a text key of its own. The
 * faults that point at a place fill it in: the path for an unreadable or oversized sheet (with the
 * byte limit for the latter), and the line for a syntax error or a parser stack grown too deep.
 */
#include "app/cdaudio/CueParseErrorText.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/config/TranslatedText.h"

namespace tonecast::cdaudio {
namespace {

// Keys handed to config::TranslatedText, one per fault.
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

}  // namespace

std::string CueParseErrorText(const std::filesystem::path& sheet, const CueParseError& error) {
  const std::string path = sheet.string();
  // A fault on the sheet's third line, after two line ends, shows as 2.
  const std::string line = std::to_string(error.line);
  switch (error.fault) {
    case CueParseFault::kNone: return {};
    case CueParseFault::kUnreadable: return config::TranslatedText(kCannotOpenSheet, {path});
    case CueParseFault::kTooLarge: return config::TranslatedText(kSheetTooLarge, {path, std::to_string(kCueMaxFileBytes)});
    case CueParseFault::kSyntax: return config::TranslatedText(kSyntaxError, {line});
    case CueParseFault::kTooDeep: return config::TranslatedText(kParserTooDeep, {line});
    case CueParseFault::kTracksUnallocated: return config::TranslatedText(kTracksUnallocated);
    case CueParseFault::kMoreTracksUnallocated: return config::TranslatedText(kMoreTracksUnallocated);
    case CueParseFault::kScannerOutOfMemory: return config::TranslatedText(kScannerOutOfMemory);
    case CueParseFault::kScannerNoAction: return config::TranslatedText(kScannerNoAction);
    case CueParseFault::kScannerEndOfBufferMissed: return config::TranslatedText(kScannerEndOfBufferMissed);
    case CueParseFault::kScannerBufferOverflow: return config::TranslatedText(kScannerBufferOverflow);
    case CueParseFault::kScannerInputFailed: return config::TranslatedText(kScannerInputFailed);
    case CueParseFault::kNoAudioTrack: return config::TranslatedText(kNoAudioTrack);
  }
  // Reached only for a value outside the listed enumerators, which then reads empty like kNone.
  return {};
}

}  // namespace tonecast::cdaudio
