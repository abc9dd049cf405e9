#pragma once
// A Monkey's Audio (.ape, file version 3990) encoder for 8-, 16- and 24-bit
// PCM, mono or stereo. Frames are compressed as samples arrive and kept in
// memory up to a limit, beyond it in an unnamed temporary file, so memory
// stays bounded for long inputs; Finish writes the descriptor, header, seek
// table, a WAV header, the frames and an APEv2 tag.
//
// Frames are independent, so with more than one thread up to that many are
// compressed at once on worker threads (std::async). A job owns its samples
// and coder state and shares nothing; its bytes come back through its
// std::future, collected in order by the thread that calls Write/Finish.
// With one thread the frames are compressed in that calling thread, with no
// hand-off. An ApeEncoder itself is used by one thread.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <vector>

#include "xcoder/ape/ApeTag.h"

namespace tonecast::xcoder::ape {

enum class CompressionLevel : std::uint16_t {
  Fast = 1000,
  Normal = 2000,
  High = 3000,
  ExtraHigh = 4000,
};

struct ApeEncoderSettings {
  int sample_rate = 44100;
  int channels = 2;  // 1 or 2
  CompressionLevel level = CompressionLevel::Normal;
  int bits_per_sample = 16;  // 8, 16 or 24
};

class ApeEncoderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ApeEncoder {
 public:
  // Throws ApeEncoderError for settings the format cannot carry. `threads`
  // is how many frames are compressed at once on worker threads; 0 lets the
  // encoder choose (up to two, as the processor allows).
  explicit ApeEncoder(const ApeEncoderSettings& settings, int threads = 0);
  ~ApeEncoder();
  ApeEncoder(const ApeEncoder&) = delete;
  ApeEncoder& operator=(const ApeEncoder&) = delete;

  // Takes `blocks` sample frames of interleaved samples (channels values
  // each), 16-bit ones for a 16-bit file.
  void Write(const std::int16_t* interleaved, std::size_t blocks);
  // The same at any width: signed values within bits_per_sample (8-bit ones
  // as a WAV file stores them, less 128). Throws ApeEncoderError for a value
  // out of that range rather than write a file that decodes to other samples.
  void Write(const std::int32_t* interleaved, std::size_t blocks);
  // Completes the file on `out` (which receives the whole file). Throws
  // ApeEncoderError when there were no samples or writing fails.
  void Finish(std::ostream& out, const TagItems& tags = {});

 private:
  class FrameCoder;
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  // A frame's stream bytes, and its sample buffer handed back for reuse.
  struct FrameOutput {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> samples;
  };
  struct FrameJob {
    std::future<FrameOutput> output;
    std::uint32_t blocks;
  };

  template <typename Sample>
  void Append(const Sample* interleaved, std::size_t blocks);
  void DispatchFrame();
  void CollectOldestFrame();
  void AppendFrame(const std::vector<std::uint8_t>& frame, std::uint32_t blocks);
  void StoreWords(const std::uint8_t* bytes, std::size_t count);
  void SpillChunks();
  // Passes the stored audio words, in order, to `visit`.
  void VisitAudio(const std::function<void(const std::uint8_t*, std::size_t)>& visit);

  // Stored audio words in memory, filled in order.
  struct AudioChunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t used = 0;
  };

  ApeEncoderSettings settings_;
  std::uint32_t blocks_per_frame_;
  std::size_t max_jobs_;
  std::vector<std::int32_t> pending_;  // samples of the frame being filled
  std::size_t pending_blocks_ = 0;
  std::deque<FrameJob> jobs_;          // frames being compressed, oldest first
  std::vector<std::int32_t> spare_samples_;   // a finished job's sample buffer
  std::unique_ptr<FrameCoder> coder_;         // the one-thread path's coder, reused
  std::vector<std::uint8_t> frame_bytes_;     // the one-thread path's frame, reused
  std::vector<AudioChunk> audio_chunks_;      // audio words not yet in the temporary file
  std::unique_ptr<std::FILE, FileCloser> spill_;  // audio words that outgrew memory, if any
  std::vector<std::uint8_t> word_tail_;       // stream bytes not yet filling a word
  std::vector<std::uint64_t> frame_offsets_;  // stream offsets from the first frame's start
  std::uint64_t stream_bytes_ = 0;            // frame bytes produced so far
  std::uint64_t audio_bytes_ = 0;             // audio bytes stored, in memory or file (whole words)
  std::uint64_t total_blocks_ = 0;
  std::uint32_t last_frame_blocks_ = 0;
  bool finished_ = false;
};

}  // namespace tonecast::xcoder::ape
