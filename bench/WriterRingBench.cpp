// Throughput of the buffered writer (CBurnerMtCdr) streaming audio sectors into the
// virtual recorder, beside dd copying the same bytes into a file in 22-sector
// blocks in the same run. Audio speed 1x is 176,400 bytes per second.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"
#include "burnkit/MtCdr.h"

extern char** environ;

namespace {

using namespace tonecast::burnkit;
using Clock = std::chrono::steady_clock;

// A whole number of 22-sector chunks (3,072 of them), so the write loop ends on a full chunk and
// never reads past the buffer.
constexpr int32_t kSectors = 22 * 256 * 12;  // about 159 MB, 12 turns of the ring
// 51,744 bytes: one Write per chunk, and dd's block size, so both sides move the same blocks.
constexpr size_t kChunkBytes = 22 * 2352;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Registers an image recorder writing to bench.cue in the folder, sets its write parameters and
// times Open through Flush. Shutdown and the teardown are left out of the time. Any failure ends
// the process.
double RingSeconds(const std::string& folder, const std::vector<uint8_t>& pcm) {
  SetSystemDriveScan(0);
  ImageRecorderRefusal refusal;
  const std::string spec = "image:" + folder + "/bench.cue?cdr80";
  if (AddImageRecorder(spec.c_str(), &refusal) != S_OK) {
    std::fprintf(stderr, "image recorder: fault %d %s\n", static_cast<int>(refusal.fault), refusal.subject);
    std::exit(1);
  }
  RecorderArray_t recorders{};
  // The run needs exactly one recorder, the image recorder just added.
  if (RetryRecorder(&recorders) != 1) std::exit(1);
  ICdRecorder* recorder = recorders.recorders[0];
  const uint8_t writeType = 1, sessionFormat = 0, trackMode = 0, blockType = 0;
  recorder->SetWriteParams(0, &writeType, 0, &sessionFormat, &trackMode, &blockType, nullptr, 1);
  double seconds = 0;
  {
    CBurnerMtCdr writer;
    const auto start = Clock::now();
    writer.Open(recorder, 0, 2352, nullptr);
    for (size_t offset = 0; offset < pcm.size(); offset += kChunkBytes) {
      if (writer.Write(pcm.data() + offset, static_cast<uint32_t>(kChunkBytes)) == 0) std::exit(1);
    }
    if (writer.Flush() == 0) std::exit(1);
    // Taken after Flush, so every sector has reached the recorder.
    seconds = Seconds(start);
    writer.Shutdown();
  }
  recorder->Release();
  RemoveImageRecorders();
  return seconds;
}

// The source file is written before the clock starts. The time runs from spawning dd until it
// exits, so process start-up counts. Returns -1 only when dd cannot be spawned, and main then
// prints no dd line.
double DdSeconds(const std::string& folder, const std::vector<uint8_t>& pcm) {
  const std::string source = folder + "/pcm.raw";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
  std::vector<std::string> argv = {"dd", "if=" + source, "of=" + folder + "/dd.bin",
                                   "bs=" + std::to_string(kChunkBytes), "status=none"};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "dd", nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return Seconds(start);
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ringbench-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  std::vector<uint8_t> pcm(static_cast<size_t>(kSectors) * 2352);
  // A fixed-seed linear congruential step whose top byte fills each byte, giving the same bytes on
  // every run.
  uint32_t x = 12345;
  for (uint8_t& byte : pcm) byte = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);

  const double megabytes = static_cast<double>(pcm.size()) / 1e6;
  const double ring = RingSeconds(folder, pcm);
  const double dd = DdSeconds(folder, pcm);
  std::filesystem::remove_all(folder);
  // For example, 158.96 MB in 4 s is 39.7 MB/s, which is 39.7e6 / 176,400, about 225x audio speed.
  const double ringRate = megabytes / ring;
  std::printf("writer ring into the virtual recorder: %.1f MB in %.2f s = %.1f MB/s (%.0fx audio speed; goal > 35 MB/s)\n",
              megabytes, ring, ringRate, ringRate * 1e6 / 176400.0);
  if (dd > 0) {
    std::printf("dd, same bytes in 22-sector blocks:   %.1f MB in %.2f s = %.1f MB/s\n", megabytes,
                dd, megabytes / dd);
    // Above 1 when the ring is faster than dd.
    std::printf("ratio ring / dd: %.2f\n", dd / ring);
  }
  // The exit status reports only the goal: 0 above 35 MB/s, whatever dd did.
  return ringRate > 35.0 ? 0 : 1;
}
