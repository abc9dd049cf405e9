#pragma once
// State of one cue sheet parse, shared by the generated scanner and parser (and
// nothing else). One per parse, so parses never share anything.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cdaudio/CueSheet.h"

namespace tonecast::cdaudio::detail {

struct CueParseState {
  CueSheet* sheet = nullptr;
  std::ostream* out = nullptr;
  CueParseError* error = nullptr;  // never null during a parse
  int line = 0;  // line ends read so far
  // Texts of STRING tokens; a token's value is its index here, because the
  // parser's value stack holds plain data only.
  std::vector<std::string> texts;
  bool failed = false;  // an action has already reported a failure
  // Something other than a line end was read since the last one: the scanner ends
  // such a last line itself, as most sheets in the wild lack the final line end.
  bool line_open = false;
  int32_t current_file = -1;  // index into sheet->files of the FILE named last
  // Tokens read on the current line, and the first of them: some words are
  // keywords only where they begin a line, or follow TRACK n.
  int line_tokens = 0;
  int first_token = 0;
};

// Records the first fault of the parse; later ones only follow from it.
void Fail(CueParseState& state, CueParseFault fault);

// Thrown by the scanner when it cannot go on (its fatal-error hook must not return).
struct CueScannerFatal {
  const char* message;
};

// Value of NUMBER tokens: decimal digits, saturated at INT32_MAX (never overflows).
int32_t CueNumberValue(const char* digits, std::size_t length);

// A REM line in the sheet: kept, and the well-known ones (GENRE, DATE, COMMENT) by
// name. `text` is what follows "REM" and its blank.
void KeepRemark(CueParseState& state, std::string_view text);

// What the scanner used to echo of a remark: the characters that are no part of a
// word, a quoted text or a blank. Remarks once went through the word rules, and
// their stray characters reached the remarks stream; they still do.
void EchoRemarkStrayCharacters(std::string_view text, std::ostream& out);

// After the parse: every track ends where the next one's INDEX 01 lies when that
// is in the same file, else at the end of its file.
void SetTrackEnds(CueSheet& sheet);

// Scans and parses text (UTF-8) into state.sheet; 0 on success, 1 on failure.
// Defined with the generated scanner.
int RunCueParser(const std::string& text, CueParseState& state);

}  // namespace tonecast::cdaudio::detail
