// CDDB query answers on hostile text: the status, the match lines and the matches
// that parse; and the batch file's entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cdaudio/CddbAnswers.h"
#include "app/cdaudio/DiscCache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace tonecast::cdaudio;
  const QueryAnswer answer = ParseQueryAnswer(text);
  if (answer.matches.size() != answer.match_lines.size()) __builtin_trap();
  for (const CddbMatch& match : answer.matches) {
    if (match.category.empty() || match.category.find(' ') != std::string::npos) __builtin_trap();
  }
  for (const std::string& entry : ParseBatchEntries(text)) {
    if (entry.empty() || entry.find('*') != std::string::npos) __builtin_trap();
  }
  return 0;
}
