/*
 * Cuts disc names to their fixed field sizes without splitting a UTF-8 sequence, and fills
 * DiscInfo through that cut.
 */
#include "app/cdaudio/DiscInfo.h"

namespace tonecast::cdaudio {

std::string CutToField(std::string_view text, std::size_t field_size) {
  // A field size of 0 keeps nothing; otherwise size - 1 bytes leave room for the terminator.
  const std::size_t limit = field_size == 0 ? 0 : field_size - 1;
  if (text.size() <= limit) return std::string(text);
  // Example: with a field size of 4, "ab" followed by a 3-byte sequence gives limit 3, which lands
  // on a continuation byte. The loop steps back to 2 and keeps "ab".
  std::size_t end = limit;
  // Step back over continuation bytes to the start of the cut sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

void DiscInfo::SetNames(std::string_view artist_text, std::string_view album_text, std::string_view year_text,
                        std::string_view genre_text) {
  artist = CutToField(artist_text, kArtistFieldSize);
  album = CutToField(album_text, kAlbumFieldSize);
  year = CutToField(year_text, kYearFieldSize);
  genre = CutToField(genre_text, kGenreFieldSize);
}

void DiscInfo::AddTitle(std::string_view title) {
  // Titles past kMaxTitles are dropped without notice.
  if (titles.size() < kMaxTitles) titles.push_back(CutToField(title, kTitleFieldSize));
}

}  // namespace tonecast::cdaudio
