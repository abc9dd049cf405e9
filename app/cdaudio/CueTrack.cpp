/*
 * Turns a "sheet|N" source, or a sheet already parsed, into the facts a player or converter needs
 * about one track. ResolveCueTrack splits the source and parses the sheet with ParseCueSheet, then
 * hands over to DescribeCueTrack. DescribeCueTrack copies the track's text and gap fields and
 * takes its frame range from the end marks of the tracks. It then finds the audio file through
 * FindCueAudioFile, which walks the FILE name part by part with a fallback to any letter case. The
 * status it returns tells the caller how much of the info it can use.
 */
#include "app/cdaudio/CueTrack.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>
#include <vector>

#include "app/cdaudio/CueText.h"

namespace tonecast::cdaudio {
namespace {

namespace fs = std::filesystem;

// The sizes are compared first because std::equal reads b for as many characters as a has; the
// cast to unsigned char keeps std::tolower away from negative values.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The error_code overload makes a failure count as "not a regular file" instead of throwing.
bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The entry of folder called name, exactly or else in another case; empty if none.
fs::path FindEntry(const fs::path& folder, const std::string& name) {
  // An error while checking the exact path counts as not found, and the scan of the folder still
  // runs.
  std::error_code error;
  fs::path exact = folder / name;
  if (fs::exists(exact, error)) return exact;
  // A directory listing never yields "." or "..", so a scan for them could not succeed.
  if (name == "." || name == "..") return {};
  fs::directory_iterator entries(folder, error);
  if (error) return {};
  for (const fs::directory_entry& entry : entries) {
    // When several entries differ only in case, the one the listing yields first wins.
    if (EqualIgnoringAsciiCase(entry.path().filename().string(), name)) return entry.path();
  }
  return {};
}

// Each part is looked up inside the result of the one before, so {"CD1", "a.wav"} from /m can
// match /m/cd1/A.WAV; only a regular file at the end counts as found.
fs::path FindRelative(const fs::path& folder, const std::vector<std::string>& parts) {
  fs::path current = folder;
  for (const std::string& part : parts) {
    current = FindEntry(current, part);
    if (current.empty()) return {};
  }
  return IsRegularFile(current) ? current : fs::path{};
}

// Both separators split, and empty pieces are dropped: "..\\Disc 1//a.wav" gives {"..", "Disc 1",
// "a.wav"}.
std::vector<std::string> SplitFolders(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

int64_t ToFrames(int32_t minute, int32_t second, int32_t frame) {
  return CueTime{minute, second, frame}.Frames();
}

}  // namespace

// from_chars must stop after exactly four characters: "1999-05-01" stops at '-' and gives "1999",
// while "199" and "20001" are rejected. "-999" also stops after four characters but fails the
// range check.
std::string YearOfCueDate(std::string_view text) {
  int32_t year = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), year);
  if (error != std::errc{} || end - text.data() != 4 || year < 1 || year >= 2100) return "";
  return std::string(text.substr(0, 4));
}

// The sheet path is not escaped; SplitCueTrackSource splits at the last '|', so a '|' inside the
// path survives the round trip.
std::string MakeCueTrackSource(std::string_view sheet_path, int32_t position) {
  return std::string(sheet_path) + "|" + std::to_string(position);
}

std::optional<CueTrackSource> SplitCueTrackSource(std::string_view source) {
  // With rfind, "a|b.cue|3" splits into the sheet "a|b.cue" and the position 3.
  const std::size_t bar = source.rfind('|');
  if (bar == std::string_view::npos) return std::nullopt;
  const std::string_view sheet = source.substr(0, bar);
  const std::string_view number = source.substr(bar + 1);
  if (!HasCueExtension(sheet) || number.empty()) return std::nullopt;
  int32_t position = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), position);
  // The whole number must be consumed, so "3x", "0" and values that overflow int32_t are all
  // rejected.
  if (error != std::errc{} || end != number.data() + number.size() || position < 1) {
    return std::nullopt;
  }
  return CueTrackSource{std::string(sheet), position};
}

fs::path FindCueAudioFile(const fs::path& sheet_path, std::string_view file_name) {
  fs::path folder = sheet_path.parent_path();
  // A bare sheet name such as "x.cue" has an empty parent, so the lookup runs in the current
  // directory.
  if (folder.empty()) folder = ".";
  const std::vector<std::string> parts = SplitFolders(file_name);
  if (parts.empty()) return {};

  // For "C:\\Music\\a.wav" the parts are {"C:", "Music", "a.wav"}. That path is never searched;
  // only "a.wav" beside the sheet is tried.
  const bool has_drive_letter = file_name.size() >= 2 && file_name[1] == ':' &&
                                std::isalpha(static_cast<unsigned char>(file_name[0]));
  const bool is_absolute = !file_name.empty() && (file_name[0] == '/' || file_name[0] == '\\');
  if (is_absolute) {
    if (fs::path found = FindRelative("/", parts); !found.empty()) return found;
  } else if (!has_drive_letter) {
    if (fs::path found = FindRelative(folder, parts); !found.empty()) return found;
  }
  // Sheets written on another machine often name the file by a path of that
  // machine; the file itself usually sits beside the sheet.
  if (is_absolute || has_drive_letter || parts.size() > 1) {
    return FindRelative(folder, {parts.back()});
  }
  return {};
}

CueTrackStatus DescribeCueTrack(const fs::path& sheet_path, const CueSheet& sheet,
                                int32_t position, CueTrackInfo& info) {
  // The info is reset first so that nothing from an earlier call survives. On kNoSuchTrack only
  // sheet_path and position are set.
  info = CueTrackInfo{};
  info.sheet_path = sheet_path;
  info.position = position;
  if (position < 1 || position > sheet.track_count) return CueTrackStatus::kNoSuchTrack;

  const CueTrack& track = sheet.tracks[static_cast<std::size_t>(position - 1)];
  info.track_number = track.number;
  info.title = track.title;
  info.performer = track.performer;
  info.sheet_performer = sheet.performer;
  // The sheet is titled by its own path until a TITLE line says otherwise; that
  // stand-in is no title to tag a file with.
  const std::string path_title =
      CutToCharacters(DecodeCueText(sheet_path.string()), kCueTextCharacters);
  // A title equal to the sheet's own path, decoded and cut as cue text, leaves sheet_title empty.
  if (sheet.title != path_title) info.sheet_title = sheet.title;
  info.sheet_genre = sheet.genre;
  info.sheet_date = sheet.date;
  info.sheet_comment = sheet.comment;
  info.songwriter = track.songwriter;
  info.isrc = track.isrc;
  info.flags = track.flags;
  info.is_audio = track.is_audio;
  info.mode = track.mode;
  if (track.pregap) info.pregap_silence_frames = track.pregap->Frames();
  if (track.postgap) info.postgap_silence_frames = track.postgap->Frames();
  if (track.index01) info.index01_frames = track.index01->Frames();
  if (track.index00) {
    info.index00_frames = track.index00->Frames();
    // INDEX 00 lies in the previous file when the track records a different file for it than for
    // its INDEX 01.
    info.index00_in_previous_file = track.index00_file_index != track.file_index;
  }
  // Sheets without FILE lines in the track list name one file for all tracks.
  std::string_view file_name = sheet.file_name_uncut;
  info.file_type = sheet.file_type;
  // A negative or out-of-range file_index keeps the sheet-wide name and type.
  if (track.file_index >= 0 && static_cast<std::size_t>(track.file_index) < sheet.files.size()) {
    const CueFile& file = sheet.files[static_cast<std::size_t>(track.file_index)];
    file_name = file.name;
    info.file_type = file.type;
  }
  // The first track keeps start 0. Every other track starts at the end mark stored on the track
  // before it.
  if (position > 1) {
    const CueTrack& previous = sheet.tracks[static_cast<std::size_t>(position - 2)];
    info.start_frames = ToFrames(previous.end_minute, previous.end_second, previous.end_frame);
  }
  info.end_frames = ToFrames(track.end_minute, track.end_second, track.end_frame);

  // The name is stored even when the file is not found, so callers can report what was missing.
  info.file_name = file_name;
  info.audio_file = FindCueAudioFile(sheet_path, file_name);
  // A data track reports kDataTrack even when its file is missing; audio_file is looked up before
  // this check in either case.
  if (!track.is_audio) return CueTrackStatus::kDataTrack;
  return info.audio_file.empty() ? CueTrackStatus::kAudioFileMissing : CueTrackStatus::kOk;
}

CueTrackStatus ResolveCueTrack(std::string_view source, CueTrackInfo& info,
                               const CueMessages& messages) {
  info = CueTrackInfo{};
  const std::optional<CueTrackSource> split = SplitCueTrackSource(source);
  if (!split) return CueTrackStatus::kNotACueSource;
  info.sheet_path = split->sheet_path;
  info.position = split->position;
  std::unique_ptr<CueSheet> sheet;
  const int parsed = ParseCueSheet(split->sheet_path, sheet, messages);
  // Any non-zero parse result counts as unreadable, and the sheet is only dereferenced after a
  // parse that succeeded.
  if (parsed != 0) return CueTrackStatus::kSheetUnreadable;
  return DescribeCueTrack(split->sheet_path, *sheet, split->position, info);
}

}  // namespace tonecast::cdaudio
