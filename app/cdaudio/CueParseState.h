#pragma once
// State of one cue sheet parse, shared by the generated scanner and parser (and
// nothing else). One per parse, so parses never share anything.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/cdaudio/CueSheet.h"

namespace tonecast::cdaudio::detail {

struct CueParseState {
  CueSheet* sheet = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  int line = 0;  // line ends read so far
  // Texts of STRING tokens; a token's value is its index here, because the
  // parser's value stack holds plain data only.
  std::vector<std::string> texts;
  bool failed = false;  // an action has already reported a failure
};

// Thrown by the scanner when it cannot go on (its fatal-error hook must not return).
struct CueScannerFatal {
  const char* message;
};

// Value of NUMBER tokens: decimal digits, saturated at INT32_MAX (never overflows).
int32_t CueNumberValue(const char* digits, std::size_t length);

// Scans and parses text (UTF-8) into state.sheet; 0 on success, 1 on failure.
// Defined with the generated scanner.
int RunCueParser(const std::string& text, CueParseState& state);

}  // namespace tonecast::cdaudio::detail
