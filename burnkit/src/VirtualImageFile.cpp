// BIN/CUE files of the virtual recorder's disc. The BIN holds raw 2352-byte
// sectors from LBA 0 (track 1's INDEX 01) to the last track's end; addresses in the
// cue sheet are offsets into that file, so a multi-session disc keeps its layout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "burnkit/src/AtomicFile.h"
#include "burnkit/src/CdTextPackReader.h"
#include "burnkit/src/SectorEncoder.h"
#include "burnkit/src/VirtualDisc.h"

namespace tonecast::burnkit::detail {
namespace {

constexpr size_t kMaxCueBytes = 64 * 1024;
// Longer lines are skipped when looking for FILE and rejected by LoadImage.
constexpr size_t kMaxLineLength = 512;
// 75 sectors a second for 100 minutes: 450000. The BIN alone, and the BIN plus PREGAP sectors,
// must each fit.
constexpr int32_t kMaxImageSectors = 100 * 60 * 75;  // 100 minutes
// Also the largest REM SESSION number LoadImage accepts.
constexpr int kMaxTracks = 99;

// Writes MM:SS:FF with 4500 sectors a minute and 75 a second, so 11260 gives 02:30:10.
std::string Msf(int32_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 4500, (sectors / 75) % 60,
                sectors % 75);
  return text;
}

// Strips the extension only when the last dot comes after the last slash: "dir/disc.cue" gives
// "dir/disc", while "my.dir/disc" comes back whole.
std::string BinPathFor(const std::string& cuePath) {
  const size_t slash = cuePath.find_last_of('/');
  const size_t dot = cuePath.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    return cuePath.substr(0, dot);
  }
  return cuePath;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Any mode other than 1 or 2 is written as AUDIO, matching the three types LoadImage accepts.
const char* TrackTypeName(const VirtualTrack& track) {
  switch (track.dataMode) {
    case 1:
      return "MODE1/2352";
    case 2:
      return "MODE2/2352";
    default:
      return "AUDIO";
  }
}

// Needs colons at offsets 2 and 5 and fully numeric parts. Seconds must be below 60, frames below
// 75 and minutes at most 99. The frame part runs to the end, so "00:00:10x" fails. "02:30:10"
// gives 2*4500 + 30*75 + 10 = 11260.
bool ParseMsf(std::string_view text, int32_t* sectors) {
  int m = 0;
  int s = 0;
  int f = 0;
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') {
    return false;
  }
  auto parse = [](std::string_view part, int* out) {
    const auto result = std::from_chars(part.data(), part.data() + part.size(), *out);
    return result.ec == std::errc() && result.ptr == part.data() + part.size();
  };
  if (!parse(text.substr(0, 2), &m) || !parse(text.substr(3, 2), &s) ||
      !parse(text.substr(6), &f) || s >= 60 || f >= 75 || m > 99) {
    return false;
  }
  *sectors = m * 4500 + s * 75 + f;
  return true;
}

// Splits on spaces, tabs and CRs, so CRLF sheets parse. A double-quoted word keeps its inner
// blanks without the quotes, and an unclosed quote takes the rest of the line: TITLE "A B" gives
// TITLE and A B.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        words.push_back(line.substr(i + 1));
        break;
      }
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// A text as a cue sheet can hold it in double quotes: no quote, no control
// character (a cue sheet has no escapes).
std::string CueText(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    // Quotes become apostrophes rather than vanishing; bytes from 0x80 up pass through.
    if (c == '"') {
      shown.push_back('\'');
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      shown.push_back(c);
    }
  }
  return shown;
}

// The name of the BIN the cue sheet at cuePath names now ("" when none).
std::string CurrentBinName(const std::string& cuePath) {
  // A missing cue reads as empty and yields "", which makes SaveImage choose PATH.bin. The first
  // FILE line within kMaxCueBytes wins.
  std::ifstream in(cuePath, std::ios::binary);
  std::string content(kMaxCueBytes, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<size_t>(in.gcount()));
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > kMaxLineLength) continue;
    const std::vector<std::string> words = SplitWords(line);
    if (words.size() >= 2 && words[0] == "FILE") return words[1];
  }
  return {};
}

// Makes the renames and unlinks done so far in path's folder durable, so that a
// crash cannot bring back an older name after a later step.
void SyncFolderOf(const std::string& path) {
  // Failing to open the folder is ignored.
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// Returns false with *error set. A failure writing the .cdt comes after the new cue and BIN are
// already in place.
bool VirtualDisc::SaveImage(const std::string& cuePath, std::string* error) const {
  if (tracks_.empty()) {
    *error = "the disc holds no track";
    return false;
  }
  // The BIN spans LBA 0 to the largest track end, gaps included.
  int32_t end = 0;
  for (const VirtualTrack& track : tracks_) {
    end = std::max(end, track.End());
  }
  // The cue sheet names its BIN, and the two are replaced as a pair: the new BIN
  // goes under a name the old cue does not use, then the new cue (naming it) is
  // renamed in, and only then does the old BIN go. Readers that expect PATH.bin
  // beside PATH.cue find it again once the new BIN is linked back to that name.
  const std::string mainBin = BinPathFor(cuePath) + ".bin";
  const std::string otherBin = BinPathFor(cuePath) + ".next.bin";
  // The free name is decided by what the cue on disk names, not by which files exist: if it names
  // PATH.bin, the new BIN goes to PATH.next.bin.
  const bool mainInUse = CurrentBinName(cuePath) == BaseName(mainBin);
  const std::string binPath = mainInUse ? otherBin : mainBin;
  const bool binWritten = WriteFileAtomicallyWith(
      binPath,
      [this, end](int fd, std::string* reason) {
        // Sectors are copied 64 at a time, so an end of 150 is written as 64, 64 and 22.
        constexpr int32_t kChunk = 64;
        std::vector<uint8_t> chunk(static_cast<size_t>(kChunk) * kRawSectorSize);
        for (int32_t lba = 0; lba < end; lba += kChunk) {
          const int32_t count = std::min(kChunk, end - lba);
          for (int32_t i = 0; i < count; ++i) {
            sectors_.Read(lba + i, chunk.data() + static_cast<size_t>(i) * kRawSectorSize);
          }
          if (!WriteAll(fd, chunk.data(), static_cast<size_t>(count) * kRawSectorSize, reason)) {
            return false;
          }
        }
        return true;
      },
      error);
  if (!binWritten) {
    return false;
  }

  std::ostringstream cue;
  cue << "REM written by the Tonecast image recorder\n";
  if (!catalog_.empty()) {
    cue << "CATALOG " << catalog_ << "\n";
  }
  // LoadImage reads this mark back to decide finalized_.
  if (!finalized_ && kind_ != MediumKind::kCdrom) {
    cue << "REM DISC APPENDABLE\n";
  }
  // The CD-TEXT of the lead-in also as cue lines, for readers of the image that
  // do not read the .cdt packs.
  const std::map<int, CdTextEntry> texts = ReadCdTextStrings(cdTextPacks_);
  const auto textLines = [&texts, &cue](int trackNumber, const char* indent) {
    const auto found = texts.find(trackNumber);
    if (found == texts.end()) return;
    if (!found->second.title.empty()) cue << indent << "TITLE \"" << CueText(found->second.title) << "\"\n";
    if (!found->second.performer.empty()) {
      cue << indent << "PERFORMER \"" << CueText(found->second.performer) << "\"\n";
    }
  };
  // Track 0 holds the disc-level texts. The FILE line goes between beforeFile and afterFile, so
  // the same body can name either BIN.
  textLines(0, "");
  const std::string beforeFile = cue.str();
  cue.str({});
  // Starting at 0, the first track emits its REM SESSION line; later ones appear only where the
  // session changes.
  int session = 0;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const VirtualTrack& track = tracks_[i];
    if (track.session != session) {
      session = track.session;
      // Two digits: session 3 is written as 03.
      cue << "REM SESSION " << (session < 10 ? "0" : "") << session << "\n";
    }
    char number[4];
    std::snprintf(number, sizeof number, "%02d", track.number);
    cue << "  TRACK " << number << " " << TrackTypeName(track) << "\n";
    textLines(track.number, "    ");
    // A CD-TEXT ISRC is used only when the track has none and it is exactly 12 characters.
    std::string isrc = track.isrc;
    if (isrc.empty()) {
      const auto found = texts.find(track.number);
      if (found != texts.end() && found->second.isrc.size() == 12) isrc = found->second.isrc;
    }
    if (!isrc.empty()) {
      cue << "    ISRC " << isrc << "\n";
    }
    // INDEX 00 is written only for a gap inside the file and before INDEX 01. Track 1's gap at
    // -150 is left out, and LoadImage restores it.
    if (track.pregapStart >= 0 && track.pregapStart < track.start) {
      cue << "    INDEX 00 " << Msf(track.pregapStart) << "\n";
    }
    cue << "    INDEX 01 " << Msf(track.start) << "\n";
    // Each session gets a lead-out, so LoadImage can size the last track of every session.
    const bool lastOfSession = i + 1 == tracks_.size() || tracks_[i + 1].session != session;
    if (lastOfSession) {
      cue << "REM LEADOUT " << Msf(track.End()) << "\n";
    }
  }
  const std::string afterFile = cue.str();
  const auto writeCueNaming = [&](const std::string& bin, std::string* reason) {
    const std::string text = beforeFile + "FILE \"" + BaseName(bin) + "\" BINARY\n" + afterFile;
    return WriteFileAtomically(cuePath, text.data(), text.size(), reason);
  };
  // If the cue cannot be replaced, the old cue still names the old BIN, so the new one is removed.
  if (!writeCueNaming(binPath, error)) {
    ::unlink(binPath.c_str());
    return false;
  }
  SyncFolderOf(cuePath);
  if (mainInUse) {
    // The old BIN is replaced by a second name of the new one; the cue then names
    // that, and the temporary name goes. Should a step fail, the cue still names
    // a complete BIN.
    const std::string link = mainBin + ".part";
    ::unlink(link.c_str());
    std::string ignored;
    // The hard link gives the new BIN its second name without a copy, and rename puts it over the
    // old PATH.bin in one step.
    if (::link(otherBin.c_str(), link.c_str()) == 0 && std::rename(link.c_str(), mainBin.c_str()) == 0) {
      SyncFolderOf(cuePath);
      // If this rewrite fails, the cue keeps naming PATH.next.bin, which is then kept.
      if (writeCueNaming(mainBin, &ignored)) {
        SyncFolderOf(cuePath);
        ::unlink(otherBin.c_str());
      }
    } else {
      ::unlink(link.c_str());
      ::unlink(mainBin.c_str());
    }
  } else {
    ::unlink(otherBin.c_str());  // left by an earlier save that did not finish
  }
  // Written only when there are packs.
  if (!cdTextPacks_.empty()) {
    const std::string cdtPath = BinPathFor(cuePath) + ".cdt";
    if (!WriteFileAtomically(cdtPath, cdTextPacks_.data(), cdTextPacks_.size(), error)) {
      return false;
    }
  }
  return true;
}

// On failure returns false with *error holding the fault, the file and, where known, the line or
// track number.
bool VirtualDisc::LoadImage(const std::string& cuePath, MediumKind kind, ImageLoadError* error) {
  const auto fail = [error](int32_t fault, std::string subject, int32_t number = 0, std::string detail = {}) {
    *error = ImageLoadError{fault, number, std::move(subject), std::move(detail)};
    return false;
  };
  std::ifstream in(cuePath, std::ios::binary);
  if (!in) return fail(kImageLoadCannotOpen, cuePath);
  // One byte over the limit is read, so a longer sheet is detected while one of exactly
  // kMaxCueBytes passes.
  std::string content(kMaxCueBytes + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<size_t>(in.gcount()));
  if (content.size() > kMaxCueBytes) return fail(kImageLoadSheetTooLarge, cuePath);

  // index0 and index1 stay -1 when absent; pregap counts sectors the file does not hold.
  struct PendingTrack {
    VirtualTrack track;
    int32_t index0 = -1;
    int32_t index1 = -1;
    int32_t pregap = 0;
  };
  std::vector<PendingTrack> pending;
  std::vector<std::pair<int, int32_t>> leadOuts;  // session, file offset
  std::string binName;
  bool appendable = false;
  std::string catalog;
  int session = 1;
  std::istringstream lines(content);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    const auto failOnLine = [&](int32_t fault, std::string word = {}) {
      // The word is shown on terminals: no control character of the sheet gets there.
      for (char& c : word) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      }
      return fail(fault, cuePath, lineNumber, std::move(word));
    };
    if (line.size() > kMaxLineLength) return failOnLine(kImageLoadLineTooLong);
    const std::vector<std::string> words = SplitWords(line);
    // Unknown keywords, and REM lines other than SESSION, LEADOUT and DISC APPENDABLE, are
    // ignored.
    if (words.empty()) continue;
    const std::string& keyword = words[0];
    if (keyword == "FILE") {
      if (!binName.empty()) return failOnLine(kImageLoadSeveralFiles);
      if (words.size() < 3 || words[2] != "BINARY") return failOnLine(kImageLoadFileNotBinary);
      binName = words[1];
    } else if (keyword == "TRACK") {
      if (words.size() < 3 || pending.size() >= static_cast<size_t>(kMaxTracks)) {
        return failOnLine(kImageLoadBadTrackLine);
      }
      PendingTrack next;
      // Tracks are numbered by their order in the sheet; the number after TRACK is not read.
      next.track.number = static_cast<int>(pending.size()) + 1;
      next.track.session = session;
      if (words[2] == "AUDIO") {
        next.track.control = 0;
        next.track.dataMode = 0;
      } else if (words[2] == "MODE1/2352") {
        next.track.control = 4;
        next.track.dataMode = 1;
      } else if (words[2] == "MODE2/2352") {
        next.track.control = 4;
        next.track.dataMode = 2;
      } else {
        return failOnLine(kImageLoadTrackNotRaw, words[2]);
      }
      pending.push_back(next);
    } else if (keyword == "INDEX" || keyword == "PREGAP") {
      if (pending.empty()) return failOnLine(kImageLoadBeforeTrack, keyword);
      // INDEX takes its time from the third word and PREGAP from the second; a missing word gives
      // an empty value that ParseMsf rejects.
      const std::string& value = words.size() >= (keyword == "INDEX" ? 3u : 2u)
                                     ? words[keyword == "INDEX" ? 2 : 1]
                                     : std::string();
      int32_t sectors = 0;
      if (!ParseMsf(value, &sectors)) return failOnLine(kImageLoadBadTime, value);
      if (keyword == "PREGAP") {
        pending.back().pregap = sectors;
      } else if (words[1] == "00") {
        pending.back().index0 = sectors;
      } else if (words[1] == "01") {
        pending.back().index1 = sectors;
      }
    } else if (keyword == "ISRC" && words.size() >= 2 && !pending.empty()) {
      pending.back().track.isrc = words[1].substr(0, 12);
    } else if (keyword == "CATALOG" && words.size() >= 2) {
      catalog = words[1].substr(0, 13);
    } else if (keyword == "REM" && words.size() >= 3 && words[1] == "SESSION") {
      int number = 0;
      std::from_chars(words[2].data(), words[2].data() + words[2].size(), number);
      if (number < 1 || number > kMaxTracks) return failOnLine(kImageLoadBadSession);
      session = number;
    } else if (keyword == "REM" && words.size() >= 3 && words[1] == "LEADOUT") {
      int32_t sectors = 0;
      if (!ParseMsf(words[2], &sectors)) return failOnLine(kImageLoadBadLeadOut);
      // Stored against the session current at this line; where a session has several, the last one
      // read is used.
      leadOuts.emplace_back(session, sectors);
    } else if (keyword == "REM" && words.size() >= 3 && words[1] == "DISC" &&
               words[2] == "APPENDABLE") {
      appendable = true;
    }
  }
  if (binName.empty() || pending.empty()) return fail(kImageLoadNoFileOrTrack, cuePath);
  // A relative FILE name is resolved from the cue's folder.
  const std::string binPath = binName[0] == '/' ? binName : FolderOf(cuePath) + "/" + binName;
  struct stat info {};
  if (::stat(binPath.c_str(), &info) != 0) return fail(kImageLoadCannotOpen, binPath);
  // A trailing partial sector is ignored.
  const int64_t fileSectors = static_cast<int64_t>(info.st_size) / kRawSectorSize;
  if (fileSectors > kMaxImageSectors) return fail(kImageLoadBinTooLarge, binPath);

  std::vector<VirtualTrack> tracks;
  int32_t inserted = 0;  // PREGAP sectors that are not in the file
  for (PendingTrack& entry : pending) {
    if (entry.index1 < 0 || entry.index1 > fileSectors) {
      return fail(kImageLoadNoIndex01, cuePath, entry.track.number);
    }
    // A track moves by every PREGAP up to and including its own. For example, track 2 with PREGAP
    // 00:02:00 and INDEX 01 at 10000 gets start 10150 and pregapStart 10000.
    inserted += entry.pregap;
    entry.track.start = entry.index1 + inserted;
    entry.track.pregapStart = entry.index0 >= 0 ? entry.index0 + inserted
                                                : entry.track.start - std::max(entry.pregap, 0);
    // Track 1 with neither INDEX 00 nor PREGAP gets the 150-sector gap before LBA 0 that SaveImage
    // leaves out.
    if (entry.track.number == 1 && entry.index0 < 0 && entry.pregap == 0) {
      entry.track.pregapStart = -150;
    }
    // Starts must rise strictly, which also keeps the copy loop below moving forward.
    if (!tracks.empty() && entry.track.start <= tracks.back().start) {
      return fail(kImageLoadAddressesDecrease, cuePath);
    }
    tracks.push_back(entry.track);
  }
  for (size_t i = 0; i < tracks.size(); ++i) {
    // A track ends where the next track of its session begins its gap. The last one of a session
    // ends at its REM LEADOUT, or else at the file's end, moved by the PREGAP sectors.
    int32_t end = static_cast<int32_t>(fileSectors) + inserted;
    for (const auto& [leadOutSession, offset] : leadOuts) {
      if (leadOutSession == tracks[i].session) end = offset + inserted;
    }
    if (i + 1 < tracks.size() && tracks[i + 1].session == tracks[i].session) {
      end = tracks[i + 1].pregapStart;
    }
    if (end <= tracks[i].start) return fail(kImageLoadEmptyTrack, cuePath, tracks[i].number);
    tracks[i].length = end - tracks[i].start;
  }

  if (fileSectors + inserted > kMaxImageSectors) return fail(kImageLoadPregapsTooLong, cuePath);
  // *this stays untouched until every sector is copied.
  VirtualDisc loaded(kind, sectors_.folder());
  std::ifstream bin(binPath, std::ios::binary);
  if (!bin) return fail(kImageLoadCannotOpen, binPath);
  // File sectors go in order; PREGAP sectors of a track are silence before its INDEX 01.
  int32_t fileOffset = 0;
  int32_t shift = 0;
  // Makes one pass per track, plus a final pass that copies the rest of the file. In the example
  // above, file sectors 0–9999 land at 0–9999; shift then becomes 150, and sector 10000 lands at
  // 10150.
  for (size_t i = 0; i <= pending.size(); ++i) {
    const int32_t untilFile = i < pending.size() ? pending[i].index1 : static_cast<int32_t>(fileSectors);
    uint8_t raw[kRawSectorSize];
    for (; fileOffset < untilFile; ++fileOffset) {
      if (!bin.read(reinterpret_cast<char*>(raw), kRawSectorSize)) return fail(kImageLoadCannotRead, binPath);
      std::string storeError;  // the store's own words; the program words the errno
      if (!loaded.sectors_.Write(fileOffset + shift, raw, &storeError)) {
        return fail(kImageLoadWorkFile, loaded.sectors_.folder(), 0, std::strerror(loaded.sectors_.lastErrno()));
      }
    }
    if (i < pending.size()) shift += pending[i].pregap;
  }
  *this = std::move(loaded);
  // Set after the move, which replaced the whole disc state with the loaded disc's.
  tracks_ = std::move(tracks);
  catalog_ = catalog;
  int lastSession = 0;
  // Sessions are renumbered 1, 2, ... in order, so SESSION 01 and 03 load as 1 and 2. Each becomes
  // closed, with its lead-out at its last track's end.
  for (size_t i = 0; i < tracks_.size(); ++i) {
    if (i + 1 == tracks_.size() || tracks_[i + 1].session != tracks_[i].session) {
      VirtualSession closed;
      closed.number = ++lastSession;
      closed.leadOutStart = tracks_[i].End();
      closed.closed = true;
      sessions_.push_back(closed);
      for (size_t j = 0; j <= i; ++j) {
        if (tracks_[j].session == tracks_[i].session) tracks_[j].session = lastSession;
      }
    }
  }
  // Stays open for appending only when the sheet says so and the medium can record.
  finalized_ = !(appendable && recordable());
  return true;
}

// Each removal stands alone; missing files and failures are not reported.
void VirtualDisc::RemoveImage(const std::string& cuePath) {
  // A blank disc has no image: what a burn saved goes, so that loading the path
  // again does not bring the erased tracks back.
  std::remove(cuePath.c_str());
  std::remove((BinPathFor(cuePath) + ".bin").c_str());
  std::remove((BinPathFor(cuePath) + ".next.bin").c_str());
  std::remove((BinPathFor(cuePath) + ".cdt").c_str());
}

}  // namespace tonecast::burnkit::detail
