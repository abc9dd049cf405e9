#pragma once
// What probing learns about a source: duration, bit rate, tags and streams.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tonecast::conversion {

struct VideoStreamInfo {
  std::string description;  // decoder name; raw video adds ", <pixel format>"
  int width = 0;
  int height = 0;
  float frame_rate = 0;
  int64_t bit_rate = 0;
};

struct AudioStreamInfo {
  std::string description;  // decoder name ("mp1"/"mp2" for MPEG layers I/II)
  int channels = 0;
  int64_t bit_rate = 0;  // computed from channels and sample rate for 8/16-bit PCM
  int sample_rate = 0;
};

struct DataStreamInfo {
  std::string description;
  int64_t bit_rate = 0;
};

// The tags, in the order of their fourteen slots. The profile receives them as
// parameter values under the names of MediaTagParameterNames().
struct MediaTags {
  std::string title;
  std::string author;
  std::string copyright;
  std::string comment;
  std::string album;
  std::string year;  // decimal text, only for 0 < year < 2100
  int track = 0;
  std::string genre;
  // Two flag bytes kept for the record's shape; no library of ours supplies them,
  // so they stay 0.
  std::array<uint8_t, 2> flags{};
  std::string composer;
  std::string orig_artist;
  std::string url;
  std::string encoded_by;
  std::string timestamp;  // probing leaves it empty
};

struct MediaInfo {
  std::string path;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int microseconds = 0;
  int64_t bit_rate = 0;  // bits per second; -1 when the container reports 0
  MediaTags tags;
  std::vector<VideoStreamInfo> video;
  std::vector<AudioStreamInfo> audio;
  std::vector<DataStreamInfo> data;
  // Why probing failed, in a few words ("No such file or directory"); empty when it did not.
  std::string probe_failure;

  int64_t DurationMicroseconds() const {
    return ((static_cast<int64_t>(hours) * 60 + minutes) * 60 + seconds) * 1'000'000 + microseconds;
  }
  double DurationSeconds() const { return static_cast<double>(DurationMicroseconds()) / 1e6; }
  void SetDurationMicroseconds(int64_t duration_us);
};

// (parameter name, text) pairs of the tags, as a profile takes them: "title",
// "author", "copyright", "comment", "album", "genre", "composer", "origaritist",
// "url", "encodedby", "year", "timestamp". The misspelt "origaritist" is the name
// the option table has always used.
std::vector<std::pair<std::string, std::string>> MediaTagParameters(const MediaTags& tags);

}  // namespace tonecast::conversion
