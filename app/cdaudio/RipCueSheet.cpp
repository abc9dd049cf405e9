/*
 * Writes a CUE sheet for the tracks a rip completed. WriteRipCueSheet gathers the album names and,
 * through libcdio under the disc library lock, the catalog number and each track's ISRC and
 * pregap. FormatRipCueSheet renders one FILE entry per track with CRLF line ends, and the text
 * atomically replaces the sheet in the folder of the first completed file.
 */
#include "app/cdaudio/RipCueSheet.h"

#include <cdio/cdio.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/cdaudio/CdaSource.h"
#include "app/config/LanguageManager.h"
#include "app/config/TextMarks.h"
#include "app/platform/AtomicFile.h"

namespace tonecast::cdaudio {
namespace {

constexpr uint32_t kNothingRipped = 37540;
constexpr uint32_t kCannotWriteSheet = 37541;

// Double quotes inside a value become single quotes, since the value itself is wrapped in double
// quotes: He said "hi" becomes "He said 'hi'".
std::string Quoted(std::string text) {
  for (char& c : text)
    if (c == '"') c = '\'';
  return "\"" + text + "\"";
}

// Splits a sector count into minutes, seconds and frames; at 75 frames a second, 150 sectors give
// "00:02:00".
std::string Msf(int32_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / (60 * kFramesPerSecond), sectors / kFramesPerSecond % 60,
                sectors % kFramesPerSecond);
  return text;
}

// The extension is matched without regard to case; any other extension, or none at all, is labeled
// WAVE.
std::string FileType(const std::string& file_name) {
  const std::string extension = std::filesystem::path(file_name).extension().string();
  std::string lower;
  for (const char c : extension) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == ".mp3") return "MP3";
  if (lower == ".aif" || lower == ".aiff") return "AIFF";
  return "WAVE";
}

// A text libcdio hands out with malloc, kept when it has the expected form.
std::string TakeCode(char* text, std::size_t length, bool digits_only) {
  std::string code = text != nullptr ? text : "";
  std::free(text);
  // The length must match exactly: 13 for the catalog number (digits only) and 12 for an ISRC
  // (letters and digits).
  if (code.size() != length) return {};
  for (const char c : code) {
    const bool ok = digits_only ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                : std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!ok) return {};
  }
  if (code.find_first_not_of('0') == std::string::npos) return {};  // "no code" on many discs
  return code;
}

}  // namespace

std::string FormatRipCueSheet(const RipCueDisc& disc) {
  std::string text;
  const auto line = [&](const std::string& content) { text += content + "\r\n"; };
  if (!disc.catalog.empty()) line("CATALOG " + disc.catalog);
  if (!disc.performer.empty()) line("PERFORMER " + Quoted(disc.performer));
  if (!disc.title.empty()) line("TITLE " + Quoted(disc.title));
  for (const RipCueTrack& track : disc.tracks) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", track.number);
    line("FILE " + Quoted(track.file_name) + " " + FileType(track.file_name));
    line(std::string("  TRACK ") + number + " AUDIO");
    if (!track.title.empty()) line("    TITLE " + Quoted(track.title));
    if (!disc.performer.empty()) line("    PERFORMER " + Quoted(disc.performer));
    if (!track.isrc.empty()) line("    ISRC " + track.isrc);
    // With a pregap, INDEX 00 marks the start of the file and INDEX 01 sits the pregap's length
    // into it; without a pregap, INDEX 01 is at 00:00:00.
    if (track.pregap_sectors > 0) line("    INDEX 00 00:00:00");
    line("    INDEX 01 " + Msf(track.pregap_sectors));
  }
  return text;
}

std::string WriteRipCueSheet(const std::string& device, const DiscToc& toc, const RipDiscNames& names,
                             const std::vector<RipRow>& rows, const std::vector<RipTrackOutcome>& outcomes,
                             const conversion::NamingSettings& naming, std::string& error) {
  auto library = LockDiscLibrary();
  std::unique_ptr<CdIo_t, void (*)(CdIo_t*)> cdio(
      cdio_open(device.c_str(), IsCueImagePath(device) ? DRIVER_BINCUE : DRIVER_DEVICE), cdio_destroy);
  RipCueDisc disc;
  disc.title = names.album;
  disc.performer = names.artist;
  if (cdio) disc.catalog = TakeCode(cdio_get_mcn(cdio.get()), 13, true);

  std::filesystem::path folder;
  for (const RipTrackOutcome& outcome : outcomes) {
    // Only completed tracks enter the sheet, and the first of them picks the folder the sheet is
    // written to.
    if (outcome.status != RipTrackStatus::kCompleted) continue;
    const std::filesystem::path file(outcome.file);
    if (folder.empty()) folder = file.parent_path();
    RipCueTrack track;
    track.number = outcome.track_number;
    track.file_name = file.filename().string();
    // A row index outside the rows gives no title, and so no TITLE line.
    track.title = outcome.row >= 0 && outcome.row < static_cast<int>(rows.size())
                      ? rows[static_cast<std::size_t>(outcome.row)].title
                      : std::string();
    int32_t start = 0;
    // The start is the LSN of the track's TOC entry. With no entry it stays 0, and any pregap then
    // fails the test below.
    for (const TocTrack& entry : toc.tracks)
      if (entry.number == outcome.track_number) start = entry.lsn;
    if (cdio) {
      const auto number = static_cast<track_t>(outcome.track_number);
      track.isrc = TakeCode(cdio_get_track_isrc(cdio.get(), number), 12, false);
      const lsn_t pregap = cdio_get_track_pregap_lsn(cdio.get(), number);
      // The pregap is kept only when it lies before the start: a start of 10000 and a pregap at
      // 9850 give 150 sectors.
      if (pregap != CDIO_INVALID_LSN && pregap >= 0 && pregap < start) track.pregap_sectors = start - pregap;
    }
    disc.tracks.push_back(track);
  }
  // The drive is closed before the library lock is released, and the sheet is written without
  // holding the lock.
  cdio.reset();
  library.unlock();
  if (disc.tracks.empty()) {
    error = config::LanguageManager::Shared().GetString(kNothingRipped);
    return {};
  }
  std::string name = conversion::SanitizeFileName(names.album, naming);
  // A name that sanitizes to nothing, "." or ".." falls back to "unknown album", giving "unknown
  // album.cue".
  if (name.empty() || name == "." || name == "..") name = "unknown album";
  const std::filesystem::path path = folder / (name + ".cue");
  if (!platform::ReplaceFileAtomically(path, FormatRipCueSheet(disc))) {
    error = config::FillTextMarks(config::LanguageManager::Shared().GetString(kCannotWriteSheet), {path.string()});
    return {};
  }
  return path.string();
}

}  // namespace tonecast::cdaudio
