/*
 * Reads a cue sheet from a file or from memory into a CueSheet held in the caller's slot. Both
 * entry points go through ParseSheetFrom: a fresh sheet titled by its path, the bytes read and
 * size-checked, then ParseIntoSheet. That decodes them to UTF-8, runs the parser over a
 * CueParseState of its own, sets each track's end and requires at least one audio track. Faults
 * land in the caller's CueParseError or a local one. The detail helpers serve the scanner and
 * parser: number values, remarks and the first-fault rule.
 */
#include "app/cdaudio/CueSheet.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <sstream>
#include <streambuf>
#include <system_error>

#include "app/cdaudio/CueParseState.h"
#include "app/cdaudio/CueText.h"

namespace tonecast::cdaudio {
namespace {

class DiscardingBuffer : public std::streambuf {
 protected:
  // Reporting each character as written keeps the stream from setting badbit, so later output is
  // still accepted and dropped.
  int overflow(int character) override { return traits_type::not_eof(character); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

std::ostream& DiscardStream() {
  // One per thread: even a stream that keeps nothing updates its format state.
  thread_local DiscardingBuffer buffer;
  thread_local std::ostream stream(&buffer);
  return stream;
}

enum class ReadResult { kOk, kUnreadable, kTooLarge };

// Reads the whole file, refusing anything larger than a cue sheet can be.
ReadResult ReadSheetFile(const std::filesystem::path& path, std::string& bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return ReadResult::kUnreadable;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return ReadResult::kUnreadable;
  if (size > kCueMaxFileBytes) return ReadResult::kTooLarge;
  std::ifstream file(path, std::ios::binary);
  if (!file) return ReadResult::kUnreadable;
  // Read at most one byte past the limit: the file may have grown meanwhile.
  bytes.resize(kCueMaxFileBytes + 1);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return ReadResult::kUnreadable;
  // With the limit at 1048576 bytes, a file that grew to 2 MB after the size check fills all
  // 1048577 bytes and is refused as too large; a shorter one is trimmed to what was read.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes.size() > kCueMaxFileBytes ? ReadResult::kTooLarge : ReadResult::kOk;
}

}  // namespace

namespace detail {

int32_t CueNumberValue(const char* digits, std::size_t length) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Assumes every byte is a digit. "9999999999" passes INT32_MAX at its tenth digit and returns
    // it; the int64 cannot overflow because the check runs after each digit.
    value = value * 10 + (digits[i] - '0');
    if (value > kMax) return kMax;
  }
  return static_cast<int32_t>(value);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void KeepRemark(CueParseState& state, std::string_view text) {
  CueSheet& sheet = *state.sheet;
  text = TrimBlanks(text);
  // The whole remark is kept, trimmed and cut, whether or not its name is a known one.
  sheet.remarks.push_back(CutToBytes(text, kCueTextMaxBytes));
  const std::size_t blank = text.find_first_of(" \t");
  // A remark of one word names nothing.
  if (blank == std::string_view::npos) return;
  const std::string_view name = text.substr(0, blank);
  std::string_view value = TrimBlanks(text.substr(blank));
  // A value quoted at both ends loses the quotes, so GENRE "Jazz" stores Jazz; a later remark of
  // the same name overwrites an earlier one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  std::string* field = name == "GENRE"     ? &sheet.genre
                       : name == "DATE"    ? &sheet.date
                       : name == "COMMENT" ? &sheet.comment
                                           : nullptr;
  if (field != nullptr) *field = CutToBytes(value, kCueTextMaxBytes);
}

void EchoRemarkStrayCharacters(std::string_view text, std::ostream& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      // A quote is skipped with its text only when it closes and holds no NUL; otherwise the quote
      // itself is echoed and scanning goes on after it. COMMENT "x" ; echoes only ';'.
      if (close != std::string_view::npos &&
          text.substr(i + 1, close - i - 1).find('\0') == std::string_view::npos) {
        i = close;
        continue;
      }
    } else if (std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               static_cast<unsigned char>(c) >= 0x80 || IsBlank(c) || c == ':') {
      continue;
    }
    out.put(c);
  }
}

void Fail(CueParseState& state, CueParseFault fault) {
  if (state.error->fault != CueParseFault::kNone) return;
  state.error->fault = fault;
  state.error->line = state.line;
}

void SetTrackEnds(CueSheet& sheet) {
  for (int32_t i = 0; i < sheet.track_count; ++i) {
    CueTrack& track = sheet.tracks[static_cast<std::size_t>(i)];
    // Ends are reset first, so a track with no following INDEX 01 in its file keeps 0:0:0, meaning
    // it runs to the end of its file.
    track.end_minute = track.end_second = track.end_frame = 0;
    if (i + 1 >= sheet.capacity) continue;
    const CueTrack& next = sheet.tracks[static_cast<std::size_t>(i + 1)];
    // A next track in another file leaves this one running to the end of its own.
    if (!next.index01 || next.file_index != track.file_index) continue;
    track.end_minute = next.index01->minute;
    track.end_second = next.index01->second;
    track.end_frame = next.index01->frame;
  }
}

}  // namespace detail

CueMessages CueMessages::Standard() { return CueMessages{&std::cout}; }

CueMessages CueMessages::Discard() { return CueMessages{&DiscardStream()}; }

namespace {

// A fresh sheet in the slot: titled by its path, with the first track array.
bool StartSheet(const std::filesystem::path& path, std::unique_ptr<CueSheet>& slot) {
  slot = std::make_unique<CueSheet>();
  slot->title = CutToCharacters(DecodeCueText(path.string()), kCueTextCharacters);
  try {
    slot->tracks.resize(kCueInitialTrackCapacity);
    slot->capacity = kCueInitialTrackCapacity;
    return true;
  } catch (const std::bad_alloc&) {
    // Only the track array's allocation maps to kTracksUnallocated; failing to allocate the sheet
    // itself throws to the bad_alloc handler in ParseSheetFrom.
    return false;
  }
}

int ParseIntoSheet(std::string_view bytes, CueSheet& sheet, const CueMessages& messages,
                   CueParseError& error) {
  detail::CueParseState state;
  state.sheet = &sheet;
  state.out = messages.out;
  state.error = &error;
  const int result = detail::RunCueParser(DecodeCueText(bytes), state);
  // Runs even after a failed parse, so the partial sheet left in the slot has its track ends set.
  detail::SetTrackEnds(sheet);
  if (result != 0) {
    detail::Fail(state, CueParseFault::kSyntax);  // kept when the parser said nothing
    return result;
  }
  // Only the first track_count slots are completed tracks; the rest of the array is spare
  // capacity.
  const auto audio = std::find_if(sheet.tracks.begin(), sheet.tracks.begin() + sheet.track_count,
                                  [](const CueTrack& track) { return track.is_audio; });
  if (audio == sheet.tracks.begin() + sheet.track_count) {
    detail::Fail(state, CueParseFault::kNoAudioTrack);
    return 1;
  }
  *messages.out << "yyparse() completed successfully!\n";
  return 0;
}

// Both entry points: a fresh sheet in the slot, the outcome of reading the
// sheet's bytes reported, then the parse. `read_bytes(storage, bytes)` points
// `bytes` at the sheet's text, keeping it in `storage` when it had to be read.
template <typename ReadBytes>
int ParseSheetFrom(const std::filesystem::path& path, std::unique_ptr<CueSheet>& slot,
                   const CueMessages& messages, ReadBytes read_bytes) {
  CueParseError kept;  // when the caller keeps none
  CueParseError& error = messages.error != nullptr ? *messages.error : kept;
  // Reset first so the caller's error reads kNone after a success, whatever an earlier parse left
  // there.
  error = CueParseError{};
  const auto fail = [&error](CueParseFault fault) {
    // These faults carry no line; line stays 0 from the reset.
    error.fault = fault;
    return 1;
  };
  try {
    if (!StartSheet(path, slot)) return fail(CueParseFault::kTracksUnallocated);
    std::string storage;
    std::string_view bytes;
    switch (read_bytes(storage, bytes)) {
      case ReadResult::kOk:
        break;
      case ReadResult::kUnreadable:
        return fail(CueParseFault::kUnreadable);
      case ReadResult::kTooLarge:
        return fail(CueParseFault::kTooLarge);
    }
    return ParseIntoSheet(bytes, *slot, messages, error);
  } catch (const std::bad_alloc&) {
    return fail(CueParseFault::kScannerOutOfMemory);
  }
}

}  // namespace

int ParseCueSheet(const std::filesystem::path& path, std::unique_ptr<CueSheet>& slot,
                  const CueMessages& messages) {
  return ParseSheetFrom(path, slot, messages, [&path](std::string& storage, std::string_view& bytes) {
    const ReadResult result = ReadSheetFile(path, storage);
    // bytes views storage, which lives in ParseSheetFrom until the parse has returned.
    bytes = storage;
    return result;
  });
}

int ParseCueSheetBytes(std::string_view bytes, const std::filesystem::path& path,
                       std::unique_ptr<CueSheet>& slot, const CueMessages& messages) {
  return ParseSheetFrom(path, slot, messages, [bytes](std::string&, std::string_view& text) {
    // The caller's bytes are used in place for the length of the call and checked against the same
    // limit as a file.
    text = bytes;
    return bytes.size() > kCueMaxFileBytes ? ReadResult::kTooLarge : ReadResult::kOk;
  });
}

void FreeCueSheet(std::unique_ptr<CueSheet>& slot) { slot.reset(); }

bool HasCueExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = path.substr(dot + 1);
  // "a.CUE" passes, while "a.cue.bak" and a name without a dot do not; each path character is
  // lowered and compared against lower-case "cue".
  return extension.size() == 3 &&
         std::equal(extension.begin(), extension.end(), "cue", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

}  // namespace tonecast::cdaudio
