#pragma once
// Cue sheets: a text file that describes the tracks of a disc and the audio files
// (one for the whole disc, or one per track) that hold them.
//
// Parse into a slot of the caller's, use the sheet, then free it. Each parse has a
// scanner and parser state of its own, so several threads (the conversion list, the
// CD creator, the converter's cue-track input) may parse at the same time.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::cdaudio {

// A sheet without TITLE is titled by its path, cut to this many characters (UTF-8
// code points).
inline constexpr std::size_t kCueTextCharacters = 64;
// Texts of the sheet are kept whole up to this many bytes; longer ones are cut there,
// never inside a UTF-8 sequence.
inline constexpr std::size_t kCueTextMaxBytes = 1024;
// Slots in a fresh track array; it doubles whenever it fills up.
inline constexpr int32_t kCueInitialTrackCapacity = 20;
// A cue sheet is a few kilobytes; anything far larger is not one.
inline constexpr std::uintmax_t kCueMaxFileBytes = 1 << 20;

inline constexpr int64_t kCdFramesPerSecond = 75;

// A time as written in a sheet: minutes, seconds and frames (75 per second), each
// saturated at INT32_MAX.
struct CueTime {
  int32_t minute = 0;
  int32_t second = 0;
  int32_t frame = 0;
  int64_t Frames() const {
    return (static_cast<int64_t>(minute) * 60 + second) * kCdFramesPerSecond + frame;
  }
};

// FLAGS of a track.
enum CueTrackFlag : uint32_t {
  kCueFlagDigitalCopyPermitted = 1,  // DCP
  kCueFlagFourChannels = 2,          // 4CH
  kCueFlagPreEmphasis = 4,           // PRE
  kCueFlagSerialCopyManagement = 8,  // SCMS
};

struct CueFile {
  std::string name;  // as written, uncut: locating the file must not depend on its length
  std::string type;  // WAVE, MP3, BINARY, ...
};

struct CueTrack {
  int32_t reserved = 0;
  int32_t number = 0;  // as written on the TRACK line
  std::string title;
  std::string performer;
  // Where this track ends: the INDEX 01 time of the following track when that lies
  // in the same file. All 0 when the track runs to the end of its file (the last
  // track, and the last track of each file).
  int32_t end_minute = 0;
  int32_t end_second = 0;
  int32_t end_frame = 0;

  std::string mode = "AUDIO";  // AUDIO, or the data mode (MODE1/2352, ...)
  bool is_audio = true;
  std::string songwriter;
  std::string isrc;
  uint32_t flags = 0;  // CueTrackFlag bits
  // Index into CueSheet::files of the file its INDEX 01 lies in (the file named last
  // when the TRACK line came, if it has none); -1 when no FILE line came before.
  int32_t file_index = -1;
  std::optional<CueTime> index01;  // the last INDEX 01 of the track
  // INDEX 00, where the track's pregap starts; it may lie in the previous track's
  // file (a sheet with one file per track whose gaps end the previous file).
  std::optional<CueTime> index00;
  int32_t index00_file_index = -1;
  std::optional<CueTime> pregap;   // PREGAP: silence before the track, in no file
  std::optional<CueTime> postgap;  // POSTGAP: silence after the track, in no file
};

struct CueSheet {
  std::string performer;
  // The sheet's path (cut) until a TITLE line replaces it.
  std::string title;
  // The last FILE line before the first TRACK line.
  std::string file_name;  // first operand, cut to kCueTextMaxBytes
  std::string file_type;  // second operand (WAVE, MP3, ...)
  // The FILE operand uncut: locating the audio file must not depend on its length.
  std::string file_name_uncut;
  std::vector<CueFile> files;  // every FILE line, in sheet order
  std::string songwriter;
  std::string cdtext_file;  // CDTEXTFILE
  // REM lines: the text after "REM ", and the well-known ones by name.
  std::vector<std::string> remarks;
  std::string genre;    // REM GENRE
  std::string date;     // REM DATE
  std::string comment;  // REM COMMENT
  int32_t track_count = 0;  // completed tracks
  int32_t capacity = 0;     // slots in tracks
  std::vector<CueTrack> tracks;  // size() == capacity; the first track_count are valid
};

// Why a parse failed. The sheet's path is the caller's; line counts the line ends
// read before the fault (as the parser counts them).
enum class CueParseFault {
  kNone,
  kUnreadable,  // the file cannot be opened or read
  kTooLarge,    // larger than kCueMaxFileBytes: not a cue sheet
  kSyntax,
  kTooDeep,     // the parser's stack would grow past its limit
  kTracksUnallocated,      // the first track array
  kMoreTracksUnallocated,  // growing the track array; the old one stays
  // The scanner cannot go on:
  kScannerOutOfMemory,
  kScannerNoAction,
  kScannerEndOfBufferMissed,
  kScannerBufferOverflow,
  kScannerInputFailed,
  kNoAudioTrack,
};

struct CueParseError {
  CueParseFault fault = CueParseFault::kNone;
  int line = 0;
};

// Where the parser's messages go: the remarks that `out` gets (stray characters,
// the success line), and the fault of a failed parse, which the caller words.
// Callers whose standard output carries a protocol or JSON point `out` elsewhere.
struct CueMessages {
  std::ostream* out;
  CueParseError* error = nullptr;  // set by every parse: kNone after a success
  static CueMessages Standard();
  // A stream of the calling thread that keeps nothing; no fault kept.
  static CueMessages Discard();
};

// Returns 0 on success, 1 on failure (also for a sheet without any audio track). The
// slot holds the sheet afterwards, also after a failure (then with what was read up
// to the fault); a sheet that failed is not to be used for adding tracks.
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
