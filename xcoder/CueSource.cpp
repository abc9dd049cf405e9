#include "xcoder/CueSource.h"

#include <sys/stat.h>

#include <cctype>

namespace tonecast::xcoder {
namespace {

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// "SHEET.cue|N": the part before the last '|' ends in ".cue" (any case) and
// N is a track number.
bool LooksLikeCueTrack(const std::string& name) {
  const size_t bar = name.find_last_of('|');
  if (bar == std::string::npos || bar < 4 || bar + 1 >= name.size()) return false;
  std::string extension = name.substr(bar - 4, 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".cue") return false;
  for (size_t i = bar + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

std::optional<SourceSelection> SelectSource(const std::string& source_name, std::string& error) {
  // A file that exists under the whole name is that file, even with a '|' in it.
  if (Exists(source_name) || !LooksLikeCueTrack(source_name)) return SourceSelection{source_name, {}, {}};
  error = "cue sheet track sources are not supported by this build: " + source_name;
  return std::nullopt;
}

}  // namespace tonecast::xcoder
