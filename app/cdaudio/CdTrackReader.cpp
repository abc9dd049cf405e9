#include "app/cdaudio/CdTrackReader.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

extern "C" {
#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
}

namespace tonecast::cdaudio {
namespace {

constexpr int32_t kSectorsPerSecond = 75;
// Re-reads of a sector before paranoia gives up on it.
constexpr int kMaxRetries = 20;

// Paranoia's callback carries no context; the converter reads one track at a time.
std::atomic<bool> g_sector_skipped{false};

void OnParanoiaEvent(long /*position*/, paranoia_cb_mode_t event) {
  if (event == PARANOIA_CB_SKIP) g_sector_skipped.store(true);
}

std::string SectorName(int32_t lsn) {
  const int32_t address = lsn + 150;  // MSF counts the two seconds before LSN 0
  char text[64];
  std::snprintf(text, sizeof text, "sector %d (%02d:%02d:%02d)", lsn, address / (60 * kSectorsPerSecond),
                address / kSectorsPerSecond % 60, address % kSectorsPerSecond);
  return text;
}

// Where the image's writer says each session ends ("REM LEADOUT MM:SS:FF" after a
// session's tracks), by track number. libcdio reads no sessions from a cue sheet
// and takes the end of the data file as the only lead-out, so without this the
// last track of a first session would run on through the gap before the next
// session, and a cut-off last track would simply look shorter. Only for a sheet
// with one data file, whose positions are then disc positions.
std::map<int, int32_t> ImageSessionEnds(const std::string& cue_path) {
  constexpr std::size_t kMaxSheetLines = 10000;
  std::ifstream in(cue_path);
  std::map<int, int32_t> ends;
  std::vector<int> open_tracks;
  int files = 0;
  std::string line;
  for (std::size_t count = 0; count < kMaxSheetLines && std::getline(in, line); ++count) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    if (first == "FILE") {
      ++files;
    } else if (first == "TRACK") {
      int number = 0;
      if (std::sscanf(second.c_str(), "%d", &number) == 1) open_tracks.push_back(number);
    } else if (first == "REM" && second == "LEADOUT") {
      int minutes = 0, seconds = 0, frames = 0;
      if (std::sscanf(third.c_str(), "%d:%d:%d", &minutes, &seconds, &frames) != 3 || minutes < 0 ||
          minutes > 99 || seconds < 0 || seconds > 59 || frames < 0 || frames > 74)
        continue;
      for (const int number : open_tracks) ends[number] = (minutes * 60 + seconds) * kSectorsPerSecond + frames;
      open_tracks.clear();
    }
  }
  if (files != 1) ends.clear();
  return ends;
}

}  // namespace

struct CdTrackReader::Disc {
  cdrom_drive_t* drive = nullptr;  // owns the CdIo_t it was identified from
  cdrom_paranoia_t* paranoia = nullptr;
  ~Disc() {
    if (paranoia != nullptr) cdio_paranoia_free(paranoia);
    if (drive != nullptr) cdio_cddap_close(drive);
  }
};

CdTrackReader::CdTrackReader() = default;
CdTrackReader::~CdTrackReader() = default;

CdTrackOpenStatus CdTrackReader::Open(const CdaSource& source, std::string& error) {
  disc_.reset();
  const bool image = IsCueImagePath(source.disc);
  CdIo_t* cdio = cdio_open(source.disc.c_str(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
  if (cdio == nullptr) {
    error = image ? "cannot open the disc image " + source.disc : "cannot open the CD drive " + source.disc +
                                                                      " (no disc, or no permission to read it)";
    return CdTrackOpenStatus::kDiscUnreadable;
  }
  const track_t first = cdio_get_first_track_num(cdio);
  const track_t count = cdio_get_num_tracks(cdio);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
    cdio_destroy(cdio);
    error = "no table of contents can be read from " + source.disc;
    return CdTrackOpenStatus::kDiscUnreadable;
  }
  const int last = first + count - 1;
  if (source.track < first || source.track > last) {
    cdio_destroy(cdio);
    error = "the disc has no track " + std::to_string(source.track) + " (its tracks are " + std::to_string(first) +
            " to " + std::to_string(last) + ")";
    return CdTrackOpenStatus::kNoSuchTrack;
  }
  const auto track = static_cast<track_t>(source.track);
  if (cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO) {
    cdio_destroy(cdio);
    error = "track " + std::to_string(source.track) + " is a data track; only audio tracks can be ripped";
    return CdTrackOpenStatus::kDataTrack;
  }

  disc_ = std::make_unique<Disc>();
  disc_->drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (disc_->drive == nullptr) {
    cdio_destroy(cdio);
    error = "cannot read audio from " + source.disc;
    return CdTrackOpenStatus::kDiscUnreadable;
  }
  // Audio arrives little-endian (MMC READ CD, and the samples of a BIN file);
  // paranoia's guess from the samples' look misjudges quiet or unusual audio.
  disc_->drive->bigendianp = 0;
  if (cdio_cddap_open(disc_->drive) != 0) {
    error = "cannot read audio from " + source.disc;
    return CdTrackOpenStatus::kDiscUnreadable;
  }

  track_ = source.track;
  // By the table of contents a track runs from its INDEX 01 to the next track's
  // INDEX 01 (or its session's end): the extent AccurateRip checksums. The file
  // holds the track with its own pregap (INDEX 00) in front and without the next
  // track's, so that no audio is lost and none lands in the wrong track.
  if (image) {
    // The image's own positions: paranoia's view of a cut-off image is skewed.
    toc_first_ = cdio_get_track_lsn(cdio, track);
    toc_last_ = (track < last ? cdio_get_track_lsn(cdio, static_cast<track_t>(track + 1))
                              : cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK)) - 1;
    const auto session_ends = ImageSessionEnds(source.disc);
    if (const auto end = session_ends.find(track_); end != session_ends.end()) {
      const bool next_in_session = track < last && session_ends.count(track_ + 1) != 0 &&
                                   session_ends.at(track_ + 1) == end->second;
      if (!next_in_session) toc_last_ = end->second - 1;
    }
  } else {
    toc_first_ = cdio_cddap_track_firstsector(disc_->drive, track);
    toc_last_ = cdio_cddap_track_lastsector(disc_->drive, track);
  }
  if (toc_first_ < 0 || toc_last_ < toc_first_) {
    error = "track " + std::to_string(track_) + " has no sectors in the table of contents";
    return CdTrackOpenStatus::kDiscUnreadable;
  }
  first_sector_ = toc_first_;
  last_sector_ = toc_last_;
  const lsn_t own_pregap = cdio_get_track_pregap_lsn(cdio, track);
  if (own_pregap != CDIO_INVALID_LSN && own_pregap >= 0 && own_pregap < toc_first_) {
    const lsn_t previous_end = track > first ? cdio_get_track_lsn(cdio, static_cast<track_t>(track - 1)) : -1;
    if (own_pregap > previous_end) first_sector_ = own_pregap;
  }
  if (track < last) {
    const lsn_t next_pregap = cdio_get_track_pregap_lsn(cdio, static_cast<track_t>(track + 1));
    if (next_pregap != CDIO_INVALID_LSN && next_pregap > toc_first_ && next_pregap <= toc_last_)
      last_sector_ = next_pregap - 1;
  }

  // An image's data file may have been cut short: its driver answers a read
  // beyond the end with stale bytes rather than an error when several sectors
  // are read at once, so every sector of the track is made sure of first, one
  // read of a single sector each for the end and for a search of the first gap.
  if (image) {
    std::vector<uint8_t> probe(CDIO_CD_FRAMESIZE_RAW);
    auto readable = [&](int32_t lsn) {
      return cdio_read_audio_sectors(cdio, probe.data(), lsn, 1) == DRIVER_OP_SUCCESS;
    };
    if (!readable(last_sector_)) {
      int32_t good = first_sector_ - 1;  // the last sector known readable
      int32_t bad = last_sector_;        // the first sector known unreadable
      while (bad - good > 1) {
        const int32_t middle = good + (bad - good) / 2;
        (readable(middle) ? good : bad) = middle;
      }
      error = "cannot read " + SectorName(bad) + " of track " + std::to_string(track_) +
              ": the image's data file ends before it (truncated?)";
      return CdTrackOpenStatus::kSectorsMissing;
    }
    // The next track's pregap is read only for the checksum; a cut there costs that alone.
    toc_end_readable_ = readable(toc_last_);
  }

  bool first_audio = true;
  bool last_audio = true;
  for (int other = first; other <= last; ++other) {
    if (cdio_get_track_format(cdio, static_cast<track_t>(other)) != TRACK_FORMAT_AUDIO) continue;
    if (other < track_) first_audio = false;
    if (other > track_) last_audio = false;
  }
  edge_ = static_cast<DiscEdge>((first_audio ? 1U : 0U) | (last_audio ? 2U : 0U));

  disc_->paranoia = cdio_paranoia_init(disc_->drive);
  if (disc_->paranoia == nullptr) {
    error = "cannot set up secure reading of " + source.disc;
    return CdTrackOpenStatus::kDiscUnreadable;
  }
  cdio_paranoia_modeset(disc_->paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
  cdio_paranoia_set_range(disc_->paranoia, first_sector_, std::max(last_sector_, toc_last_));
  next_sector_ = first_sector_;
  return CdTrackOpenStatus::kOk;
}

void CdTrackReader::Seek(int32_t sector) {
  next_sector_ = sector;
  cdio_paranoia_seek(disc_->paranoia, sector, SEEK_SET);
}

const int16_t* CdTrackReader::ReadSector(std::string& error) {
  const int32_t sector = next_sector_++;
  g_sector_skipped.store(false);
  const int16_t* samples = cdio_paranoia_read_limited(disc_->paranoia, OnParanoiaEvent, kMaxRetries);
  if (samples == nullptr || g_sector_skipped.load()) {
    error = "cannot read " + SectorName(sector) + " of track " + std::to_string(track_) +
            ": it stays unreadable after " + std::to_string(kMaxRetries) + " re-reads";
    return nullptr;
  }
  return samples;
}

}  // namespace tonecast::cdaudio
