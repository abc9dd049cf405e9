#pragma once
// Why a cue sheet could not be read, in the user's language.
#include <filesystem>
#include <string>

#include "app/cdaudio/CueSheet.h"

namespace tonecast::cdaudio {

// Empty for kNone. `sheet` is the path that was parsed.
std::string CueParseErrorText(const std::filesystem::path& sheet, const CueParseError& error);

}  // namespace tonecast::cdaudio
