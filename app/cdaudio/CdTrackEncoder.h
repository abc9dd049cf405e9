#pragma once
// The creator's temporary encode: every queued entry is converted by the outside
// converter into a WAV file an audio CD can hold (44.1 kHz, 16-bit, stereo,
// whatever the entry's profile says), in the burn's private temporary folder, on
// up to ten encoder threads.
//
// Threads: Run starts the encoder threads and returns once all have ended. An
// encoder takes the next queued entry under take_lock (the list's own lock is held
// only while an entry is picked), so no two encoders take one entry. Entry statuses
// are atomic (Job.h); Stop may come from any thread.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "app/conversion/CommandLine.h"
#include "app/conversion/Job.h"
#include "app/conversion/JobList.h"

namespace tonecast::cdaudio {

inline constexpr int kMaxEncoderThreads = 10;

// The converter command line of one temporary encode: the conversion frame, the
// profile's arguments, then the forced CD audio format, " -vol  N  ", " -f wav"
// when the profile's format is another, " -vn", and the output.
conversion::CommandLine BuildCdTrackCommandLine(conversion::Job& job, const std::string& output_path,
                                                const std::filesystem::path& program);

// The temporary file of the entry in row `row` (0-based): "%02d." of row + 1 and
// the extension.
std::filesystem::path TemporaryTrackPath(const std::filesystem::path& folder, int row,
                                         const std::string& extension = "wav");

struct EncodeOptions {
  std::filesystem::path folder;             // the burn's private temporary folder
  std::filesystem::path converter;          // empty: xcoder beside the program
  std::filesystem::path working_directory;  // empty: the program folder
  int threads = 1;                          // clamped to 1..kMaxEncoderThreads
  // A data disc keeps each entry in its profile's own format (the conversion's
  // command line); an audio CD takes the forced CD format.
  bool cd_audio = true;
};

class CdTrackEncoder {
 public:
  CdTrackEncoder(conversion::JobList& list, EncodeOptions options);

  // Encodes every entry in status 2 (queued); each ends 5 (encoded), -1 (failed)
  // or, after a stop, 6. `tick` runs on the calling thread about once a second
  // while the encoders work (the progress timer). Returns when every encoder ended.
  void Run(const std::function<void()>& tick);
  // Ends the encoders: running converters are killed (0xffff), their entries and
  // the queued ones marked 6 and 0.
  void Stop();
  bool Stopped() const { return stop_.load(); }

  // Seconds encoded so far over all entries (reported times, capped by each
  // entry's duration), and the entries' total duration.
  double SecondsDone();
  double SecondsTotal();

 private:
  void EncoderLoop();
  conversion::Job* TakeNext(int* row);
  void Encode(conversion::Job& job, int row);

  conversion::JobList& list_;
  const EncodeOptions options_;
  std::mutex take_lock;  // serialises picking the next entry
  std::atomic<bool> stop_{false};
};

}  // namespace tonecast::cdaudio
