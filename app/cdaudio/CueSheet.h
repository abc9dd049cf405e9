#pragma once
// Cue sheets: a text file that describes the tracks inside one audio file.
//
// Parse into a slot of the caller's, use the sheet, then free it. Each parse has a
// scanner and parser state of its own, so several threads (the conversion list, the
// CD creator, the converter's cue-track input) may parse at the same time.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cdaudio {

// Texts are cut to this many characters (UTF-8 code points).
inline constexpr std::size_t kCueTextCharacters = 64;
// Slots in a fresh track array; it doubles whenever it fills up.
inline constexpr int32_t kCueInitialTrackCapacity = 20;
// A cue sheet is a few kilobytes; anything far larger is not one.
inline constexpr std::uintmax_t kCueMaxFileBytes = 1 << 20;

struct CueTrack {
  int32_t reserved = 0;
  int32_t number = 0;  // as written on the TRACK line
  std::string title;
  std::string performer;
  // Where this track ends: the INDEX 01 time of the following track. All 0 for the
  // last track, which runs to the end of the file.
  int32_t end_minute = 0;
  int32_t end_second = 0;
  int32_t end_frame = 0;
};

struct CueSheet {
  std::string performer;
  // The sheet's path (cut) until a TITLE line replaces it.
  std::string title;
  std::string file_name;  // FILE line, first operand, cut to 64 characters
  std::string file_type;  // FILE line, second operand (WAVE, MP3, ...)
  // The FILE operand uncut: locating the audio file must not depend on its length.
  std::string file_name_uncut;
  int32_t track_count = 0;  // completed tracks
  int32_t capacity = 0;     // slots in tracks
  std::vector<CueTrack> tracks;  // size() == capacity; the first track_count are valid
};

// Where the parser's messages go: the remarks that stdout gets (stray characters,
// the success line) and the errors that stderr gets. Callers whose standard output
// carries a protocol or JSON point `out` elsewhere.
struct CueMessages {
  std::ostream* out;
  std::ostream* err;
  static CueMessages Standard();
  // Streams of the calling thread that keep nothing.
  static CueMessages Discard();
};

// Returns 0 on success, 1 on failure. The slot holds the sheet afterwards, also
// after a failure (then with what was read up to the fault); a sheet that failed
// is not to be used for adding tracks.
int ParseCueSheet(const std::filesystem::path& path, std::unique_ptr<CueSheet>& slot,
                  const CueMessages& messages = CueMessages::Standard());

// The same for a sheet already in memory; path only titles a sheet without TITLE.
int ParseCueSheetBytes(std::string_view bytes, const std::filesystem::path& path,
                       std::unique_ptr<CueSheet>& slot,
                       const CueMessages& messages = CueMessages::Standard());

// Releases the sheet and empties the slot.
void FreeCueSheet(std::unique_ptr<CueSheet>& slot);

// The cue sheet extension test used by every list: the text after the last "."
// equals "cue" in any case.
bool HasCueExtension(std::string_view path);

}  // namespace tonecast::cdaudio
