#pragma once
// Every option the converter accepts. The program builds our command line from
// its own table of converter options (profiles, ripper, CD creation) plus a few
// options of the command-line frame; all of them must be accepted here, and
// anything else is refused.
#include <string_view>

namespace tonecast::xcoder {

enum class OptionArity { Switch, TakesValue };

// What the converter does with an option.
enum class OptionEffect {
  Applied,  // changes the conversion (see CommandLine.cpp)
  Ignored,  // accepted for compatibility, has no meaning for an audio output
};

struct OptionSpec {
  std::string_view name;  // without the leading dash
  OptionArity arity;
  OptionEffect effect;
};

// Exact, case-sensitive lookup; null for an unknown option.
const OptionSpec* FindOption(std::string_view name);

}  // namespace tonecast::xcoder
