#pragma once
// The converter command line of one ripped track, by the profile's format:
//   mp3:    SOURCE -acodec C -title T -album A -author B -genre G -year Y -id3v1 -id3v2
//           -ar R -ac N -ab K -vol V OUTPUT
//   flac:   SOURCE -f flac -ar R -ac 2 -ab K [tags] OUTPUT   (always two channels)
//   others: SOURCE -acodec C -ar R -ac N -ab K -vol V [tags] [-f FORMAT] OUTPUT
// where [tags] are the five tag options for the formats that hold tags, and -f
// names the format when the file's extension is not the format's name. An empty
// codec leaves -acodec out, a sample rate of Auto or empty leaves -ar out.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/Profile.h"
#include "app/conversion/CommandLine.h"

namespace tonecast::cdaudio {

struct RipEncoding {
  std::string format;              // the profile's format, lower case
  std::string extension;           // the profile's ExtName
  std::string codec;               // "acodec"; empty: the format's own
  std::optional<int> sample_rate;  // "ar"; none for Auto or empty
  int channels = 0;                // "ac" ("2 (Stereo)" is 2)
  int bitrate_kbps = 192;          // "ab"; Auto or 0 becomes 192
  int volume_factor = 100;         // "vol_factor" in percent; empty counts as 100
};

// The encoding values as the profile holds them now.
RipEncoding RipEncodingFromProfile(const config::Profile& profile);

// The tags, raw: the row's title as shown and the disc's names as typed.
struct RipTags {
  std::string title;
  std::string album;
  std::string artist;
  std::string genre;
  std::string year;
};

// The converter volume value for a volume factor: VolumeToArgument of half the
// factor (100 gives 256, 200 gives 512, 150 gives 362).
int RipVolumeArgument(int volume_factor);

conversion::CommandLine BuildRipCommandLine(const std::filesystem::path& program, std::string_view source,
                                            const RipEncoding& encoding, const RipTags& tags,
                                            std::string_view output);

}  // namespace tonecast::cdaudio
