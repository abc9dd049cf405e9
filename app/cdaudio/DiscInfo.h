#pragma once
// The names of a disc (filled from the local cache, a CDDB look-up or CD-TEXT) and
// the fields' sizes. Title i belongs to the i-th TOC entry counted from the first
// track, data tracks included, so a leading data track shifts nothing.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cdaudio {

// Field sizes, terminator included: a copy keeps at most size - 1 bytes.
inline constexpr std::size_t kArtistFieldSize = 100;
inline constexpr std::size_t kAlbumFieldSize = 100;
inline constexpr std::size_t kYearFieldSize = 30;
inline constexpr std::size_t kGenreFieldSize = 30;
inline constexpr std::size_t kTitleFieldSize = 260;
inline constexpr std::size_t kMaxTitles = 101;

// The longest prefix of `text` of at most field_size - 1 bytes that does not end in
// the middle of a UTF-8 sequence.
std::string CutToField(std::string_view text, std::size_t field_size);

struct DiscInfo {
  std::string artist;
  std::string album;
  std::string year;
  std::string genre;
  std::vector<std::string> titles;  // at most kMaxTitles

  int TrackCount() const { return static_cast<int>(titles.size()); }
  void Clear() { *this = DiscInfo{}; }
  // Copies cut to the field sizes; titles beyond kMaxTitles are dropped.
  void SetNames(std::string_view artist_text, std::string_view album_text, std::string_view year_text,
                std::string_view genre_text);
  void AddTitle(std::string_view title);
};

}  // namespace tonecast::cdaudio
