#pragma once
// One opened medium: its container, its audio and video decoders, and the window
// of it that is played (a cue track is a stretch of its sheet's audio file; a CD
// track is read as a stream of its own).
// Used by one thread at a time.
#include <memory>
#include <string>

#include "player/CdTrackStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tonecast::player {

struct FormatCloser {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFreer {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};

class MediaInput {
 public:
  // A file, "SHEET.cue|N" or "<drive or image.cue>/TrackNN.cda". Returns AVP_OK or
  // an avp_error code.
  int Open(const std::string& source, bool with_video);

  AVFormatContext* Format() const { return format_.get(); }
  AVCodecContext* Audio() const { return audio_.get(); }
  AVCodecContext* Video() const { return video_.get(); }
  int AudioStream() const { return audio_index_; }
  int VideoStream() const { return video_index_; }

  // Seconds of the played window; 0 when unknown.
  double LengthSeconds() const;
  // The window's end in seconds from its start; 0: the end of the file.
  double EndSeconds() const { return end_seconds_; }
  // A timestamp of stream `index` as seconds from the window's start.
  double ToSeconds(int64_t timestamp, int index) const;
  // Seeks to a key frame at or before `seconds` (from the window's start) and
  // flushes the decoders. False when the container refused.
  bool SeekTo(double seconds);

 private:
  // Before format_: the container reads through it until it is closed.
  std::unique_ptr<CdTrackStream> cd_track_;
  std::unique_ptr<AVFormatContext, FormatCloser> format_;
  std::unique_ptr<AVCodecContext, CodecFreer> audio_;
  std::unique_ptr<AVCodecContext, CodecFreer> video_;
  int audio_index_ = -1;
  int video_index_ = -1;
  double file_start_seconds_ = 0;  // the container's own start time
  double window_start_seconds_ = 0;
  double end_seconds_ = 0;
};

}  // namespace tonecast::player
