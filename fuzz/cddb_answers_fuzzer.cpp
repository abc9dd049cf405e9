// CDDB answers on hostile text: the query answer with its match lines, the xmcd
// record, and the names a look-up takes from them. The first byte chooses the
// parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cdaudio/CddbAnswers.h"
#include "app/cdaudio/CddbLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  using namespace tonecast::cdaudio;
  if (data[0] & 1) {
    const QueryAnswer answer = ParseQueryAnswer(text);
    if (answer.matches.size() != answer.match_lines.size()) __builtin_trap();
    for (const CddbMatch& match : answer.matches) {
      if (match.category.empty() || match.category.find(' ') != std::string::npos) __builtin_trap();
    }
  } else {
    const std::string decoded = Latin1ToUtf8(text);
    if (std::optional<CddbRecord> record = ParseXmcdRecord(decoded, 0x12345678)) {
      if (record->track_titles.size() > kMaxRecordTitles || record->disc_id != 0x12345678) __builtin_trap();
      const DiscInfo info = DiscInfoFromRecord(*record, CddbMatch{"misc", 1, "", ""});
      if (info.artist.size() >= kArtistFieldSize || info.year.size() >= kYearFieldSize ||
          info.genre.size() >= kGenreFieldSize || info.titles.size() > kMaxTitles) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
