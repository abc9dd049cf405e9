// Adding files to the conversion list (probe included) against running ffprobe
// once per file, on the same files in the same run. Also the heap each job takes
// beyond its own profile.
//
//   bench_job_list_add [FILES]     FILES defaults to 1000
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/QuietProcess.h"
#include "app/config/Profile.h"
#include "app/conversion/JobList.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Clock = std::chrono::steady_clock;
using tonecast::config::Profile;
using tonecast::config::ProfileParameter;

// A profile of the size of a real one: the tag parameters and the usual audio ones.
class BenchProfile : public Profile {
 public:
  // Twenty-five parameters, each with two presets, so a clone copies about as many strings as a
  // real profile holds.
  BenchProfile() {
    for (const char* name : {"title", "author", "copyright", "comment", "album", "genre", "composer",
                             "origaritist", "url", "encodedby", "year", "timestamp", "ar", "ab", "ac",
                             "acodec", "vol_factor", "ss", "t", "outfilename", "f", "vn", "aq",
                             "id3v2", "id3v1"}) {
      parameters_.push_back(ProfileParameter{name, 0, "", "", {"one preset", "another preset"}});
    }
  }
  std::string GetName() const override { return "MP3 128k"; }
  std::string GetFormat() const override { return "mp3"; }
  std::string GetExtName() const override { return "mp3"; }
  // Clone copies the whole parameter list, and that copy is the size the bench measures and
  // subtracts below.
  std::unique_ptr<Profile> Clone() const override { return std::make_unique<BenchProfile>(*this); }
};

// Bytes the allocator has handed out and not freed (glibc's uordblks). A difference taken before
// and after a step shows the heap that step kept.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
  // A missing, zero or unreadable count becomes 1, so the per-file divisions below never divide by
  // zero.
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  // Silences libav's logging so probe messages do not mix with the figures.
  av_log_set_level(AV_LOG_QUIET);
  namespace fs = std::filesystem;
  // The process id in the folder name keeps simultaneous runs apart.
  const fs::path folder = fs::temp_directory_path() / ("tonecast-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  // Short files, half WAV and half MP3, each under its own name.
  const fs::path wav = folder / "seed.wav", mp3 = folder / "seed.mp3";
  // Both seed files come from ffmpeg's sine source. A nonzero result for either one, such as an
  // ffmpeg without libmp3lame, stops the bench.
  if (tonecast::bench::RunQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.5", wav.string()}) != 0 ||
      tonecast::bench::RunQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a",
           "libmp3lame", mp3.string()}) != 0) {
    std::fprintf(stderr, "bench_job_list_add: ffmpeg could not make the test files\n");
    return 1;
  }
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    // Even indices copy the WAV and odd ones the MP3, giving file0.wav, file1.mp3, file2.wav and
    // so on.
    const fs::path& seed = i % 2 == 0 ? wav : mp3;
    const fs::path copy = folder / ("file" + std::to_string(i) + seed.extension().string());
    fs::copy_file(seed, copy, fs::copy_options::overwrite_existing);
    paths.push_back(copy.string());
  }

  const BenchProfile profile;
  // One add first, so that the library's one-time set-up is not counted as a job's.
  {
    // The warm-up list is destroyed at the end of the block, so its jobs never enter the heap
    // figures.
    tonecast::conversion::JobList warm_up;
    warm_up.SetCurrentProfile(profile);
    warm_up.AddFile(wav.string());
    warm_up.AddFile(mp3.string());
  }

  // The heap a profile clone takes, to take off the per-job figure.
  std::size_t profile_bytes = 0;
  {
    const std::size_t before = HeapInUse();
    std::vector<std::unique_ptr<Profile>> clones;
    for (int i = 0; i < files; ++i) clones.push_back(profile.Clone());
    // The clones vector's own pointer array is taken off. For example, 1000 clones that raise the
    // heap by 2,008,000 bytes with a capacity of 1024 pointers give (2,008,000 - 8192) / 1000 =
    // 1999 bytes per clone.
    profile_bytes = (HeapInUse() - before - clones.capacity() * sizeof(void*)) / clones.size();
  }

  tonecast::conversion::JobList list;
  list.SetCurrentProfile(profile);
  // The heap is read just around the adds, so only what the list keeps for these jobs is counted.
  const std::size_t heap_before = HeapInUse();
  const auto add_start = Clock::now();
  for (const std::string& path : paths) list.AddFile(path);
  const auto add_time = Clock::now() - add_start;
  const std::size_t heap_after = HeapInUse();
  int unknown = 0;
  for (int row = 0; row < list.RowCount(); ++row) {
    // Rows are counted as unknown by their status text. Any such row misses the goals, since every
    // file here is a valid WAV or MP3.
    if (list.Row(row).status.text == "Unknown file") ++unknown;
  }

  const auto probe_start = Clock::now();
  int probe_failures = 0;
  for (const std::string& path : paths) {
    // One ffprobe process per file: this is the cost the list's in-process probe is compared
    // against.
    if (tonecast::bench::RunQuietly({"ffprobe", "-v", "quiet", "-show_format", "-show_streams", path}) != 0) ++probe_failures;
  }
  const auto probe_time = Clock::now() - probe_start;

  // Each job's share of the heap growth. beyond_profile then takes one clone's size off that
  // share.
  const double per_job = static_cast<double>(heap_after - heap_before) / files;
  const double beyond_profile = per_job - static_cast<double>(profile_bytes);
  // Above 1 the list is faster. For example, 2000 ms of ffprobe against 400 ms of adds gives 5.0,
  // which just meets the goal.
  const double ratio = Milliseconds(probe_time) / Milliseconds(add_time);
  std::printf("files: %d (%d unknown to the list, %d ffprobe failures)\n", files, unknown, probe_failures);
  std::printf("JobList::AddFile, probe included: %9.1f ms  (%.3f ms per file)\n", Milliseconds(add_time),
              Milliseconds(add_time) / files);
  std::printf("ffprobe once per file:            %9.1f ms  (%.3f ms per file)\n", Milliseconds(probe_time),
              Milliseconds(probe_time) / files);
  std::printf("ratio ffprobe / list: %.1fx (goal >= 5x)\n", ratio);
  std::printf("heap per job: %.0f bytes, profile clone %zu bytes, beyond the profile %.0f bytes (goal < 65536)\n",
              per_job, profile_bytes, beyond_profile);

  // The error_code overload reports a failed removal instead of throwing, and the result is not
  // checked.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  // All four conditions must hold for exit status 0, so a script can test the run's result.
  const bool met = ratio >= 5 && beyond_profile < 65536 && unknown == 0 && probe_failures == 0;
  std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
  return met ? 0 : 1;
}
