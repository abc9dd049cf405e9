#pragma once
// One audio track of a CD as the conversion's source, read through the shared CD
// track reader. Delivers 44.1 kHz 16-bit stereo.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cdaudio/AccurateRip.h"
#include "app/cdaudio/CdTrackReader.h"
#include "app/cdaudio/CdaSource.h"
#include "xcoder/SampleSource.h"

namespace tonecast::xcoder {

class CdTrackSource final : public SampleSource {
 public:
  CdTrackSource() = default;
  CdTrackSource(const CdTrackSource&) = delete;
  CdTrackSource& operator=(const CdTrackSource&) = delete;

  // Opens the disc and checks that the track is there and holds audio (and, for
  // an image, that its data file holds every sector of the track).
  bool Open(const cdaudio::CdaSource& source, std::string& error);

  void SetWindow(int64_t start_samples, std::optional<int64_t> length_samples) override;
  // A sector that cannot be read even after paranoia's re-reads fails the source,
  // naming the sector. At the end of a whole track, its AccurateRip checksums (over
  // the track's extent by the table of contents) are reported as a status line.
  Step Next(const uint8_t* const*& planes, int& frames, std::string& error) override;

  int sample_rate() const override { return 44100; }
  const AVChannelLayout& channel_layout() const override { return layout_; }
  AVSampleFormat sample_format() const override { return AV_SAMPLE_FMT_S16; }
  std::string codec_name() const override { return "cdda"; }
  int lossless_bits() const override { return 16; }
  std::optional<int64_t> stated_length_samples() const override { return total_samples_; }
  int64_t samples_delivered() const override { return samples_delivered_; }
  int decode_errors() const override { return 0; }


 private:
  cdaudio::CdTrackReader reader_;
  AVChannelLayout layout_ = AV_CHANNEL_LAYOUT_STEREO;
  bool checksum_readable_ = true;
  int64_t total_samples_ = 0;
  int64_t window_start_ = 0;
  int64_t window_end_ = 0;
  int32_t next_sector_ = 0;  // the sector the next read returns
  int32_t end_sector_ = 0;   // reading stops before it
  int64_t samples_delivered_ = 0;
  bool sought_ = false;
  std::optional<cdaudio::AccurateRipChecksum> checksum_;  // only for a whole track
  const uint8_t* plane_ = nullptr;
};

}  // namespace tonecast::xcoder
