// xmcd records (CDDB read answers) on hostile text, decoded as Latin-1 like a
// level-4 answer, and the names a look-up takes from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cdaudio/CddbAnswers.h"
#include "app/cdaudio/CddbLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tonecast::cdaudio;
  const std::string decoded = Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  if (std::optional<CddbRecord> record = ParseXmcdRecord(decoded, 0x12345678)) {
    if (record->track_titles.size() > kMaxRecordTitles || record->disc_id != 0x12345678) __builtin_trap();
    const DiscInfo info = DiscInfoFromRecord(*record, CddbMatch{"misc", 1, "", ""});
    if (info.artist.size() >= kArtistFieldSize || info.year.size() >= kYearFieldSize ||
        info.genre.size() >= kGenreFieldSize || info.titles.size() > kMaxTitles) {
      __builtin_trap();
    }
  }
  return 0;
}
