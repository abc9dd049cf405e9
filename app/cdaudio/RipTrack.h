#pragma once
// One row of the rip track list: what the ripper needs to convert one CD track.
#include <cstdint>
#include <string>

namespace tonecast::config {
class Profile;
}

namespace tonecast::cdaudio {

// The conversion settings a row copies from the selected profile.
struct RipProfileValues {
  int32_t sample_rate = 0;    // "ar"
  int32_t bit_rate = 0;       // "ab"
  int32_t channels = 0;       // "ac"
  int32_t volume_factor = 0;  // "vol_factor"
  std::string codec;          // "acodec", at most 19 bytes
  std::string format;         // the profile's format in lower case, at most 19 bytes
  int profile_index = 0;      // position in the profile choice

  static RipProfileValues FromProfile(const config::Profile& profile, int profile_index);
};

struct RipTrack {
  std::string source_path;  // "<root>TrackNN.cda"
  int track_number = 0;     // NN of the source path
  RipProfileValues profile;
  int32_t duration_seconds = 0;
  bool ripped = false;
  bool selected = false;
};

}  // namespace tonecast::cdaudio
