/*
 * Builds the player tests' media once per process in a temporary folder named by the pid and
 * removes the folder at exit. ffmpeg generates the tones, a test picture clip and an album, and a
 * cue sheet goes beside the album. Helpers read raw 16-bit output, decode a file to raw samples
 * through ffmpeg, find one sample run inside another and point SDL at a disk file. CdImage adds a
 * two-track disc image to the same folder on first use.
 */
#include "tests/player/PlayerTestMedia.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/conversion/MediaFixtures.h"
#include "tests/support/DiscImage.h"

namespace tonecast::player::testing {
namespace {

using conversion::testing::RunProgram;

// The last argument is the output name, made into a path under root, and +bitexact goes just
// before it as an output option. For example, {"-i", "x", "a.wav"} becomes ffmpeg -v error -y -i x
// -fflags +bitexact root/a.wav.
void Make(const std::filesystem::path& root, std::vector<std::string> args) {
  const std::string output = (root / args.back()).string();
  args.back() = output;
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
  args.insert(args.end() - 1, {"-fflags", "+bitexact"});
  if (RunProgram(args) != 0) throw std::runtime_error("ffmpeg could not make " + output);
}

}  // namespace

const PlayerMedia& PlayerMedia::Get() {
  // Built on the first call and destroyed at exit.
  static const PlayerMedia media;
  return media;
}

PlayerMedia::PlayerMedia() {
  // The pid keeps parallel runs apart; remove_all clears whatever an earlier process with the same
  // pid left.
  root_ = std::filesystem::temp_directory_path() / ("tonecast-player-" + std::to_string(getpid()));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100",
                                         "-ac", "2"};
  auto with = [](std::vector<std::string> base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
  };
  Make(root_, with(tone, {"-c:a", "pcm_s16le", "tone.wav"}));
  Make(root_, with(tone, {"-c:a", "libmp3lame", "-b:a", "128k", "tone.mp3"}));
  Make(root_, with(tone, {"tone.flac"}));
  // 10 frames a second for 2 s gives the 20 frames the frame test expects.
  Make(root_, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-f", "lavfi", "-i",
               "sine=duration=2", "-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "clip.avi"});
  Make(root_, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-c:v", "rawvideo", "-pix_fmt",
               "yuv420p", "silent.avi"});
  Make(root_, {"-f", "lavfi", "-i", "sine=frequency=300:duration=6:sample_rate=44100", "album.wav"});
  // Tracks start at 0, 2 and 4 s of the 6 s file; the last field counts frames of 1/75 s.
  Write("album.cue",
        "FILE \"album.wav\" WAVE\n"
        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
        "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n");
}

PlayerMedia::~PlayerMedia() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing.
  std::filesystem::remove_all(root_, ignored);
}

std::string PlayerMedia::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(root_ / name, std::ios::binary) << bytes;
  return (root_ / name).string();
}

std::vector<int16_t> ReadS16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An odd last byte is dropped.
  std::vector<int16_t> samples(bytes.size() / 2);
  std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
  return samples;
}

std::vector<int16_t> DecodeS16(const std::string& path, int channels) {
  const std::string raw = path + ".s16";
  if (RunProgram({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "s16le", "-ac", std::to_string(channels), raw}) != 0) {
    throw std::runtime_error("ffmpeg could not decode " + path);
  }
  return ReadS16(raw);
}

long FindRun(const std::vector<int16_t>& played, const std::vector<int16_t>& expected) {
  // Leading zeros are skipped, so silence before the run need not match; an all-zero expected is
  // never found.
  const auto first = std::find_if(expected.begin(), expected.end(), [](int16_t s) { return s != 0; });
  if (first == expected.end()) return -1;
  const std::vector<int16_t> run(first, expected.end());
  const auto found = std::search(played.begin(), played.end(), run.begin(), run.end());
  return found == played.end() ? -1 : static_cast<long>(found - played.begin());
}

long NonZeroFrom(const std::vector<int16_t>& played, std::size_t from) {
  if (from >= played.size()) return 0;
  return std::count_if(played.begin() + static_cast<long>(from), played.end(), [](int16_t s) { return s != 0; });
}

namespace {

// 44.1 kHz 16-bit stereo noise that differs by `seed`.
void WriteNoiseWav(const std::string& path, uint32_t frames, uint32_t seed) {
  const auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::string file = "RIFF";
  // The RIFF size is the 36 header bytes after it plus 4 bytes per stereo 16-bit frame.
  le(file, 36 + frames * 4, 4);
  file += "WAVEfmt ";
  le(file, 16, 4);
  le(file, 1, 2);
  le(file, 2, 2);
  le(file, 44100, 4);
  le(file, 44100 * 4, 4);
  le(file, 4, 2);
  le(file, 16, 2);
  file += "data";
  le(file, frames * 4, 4);
  uint32_t state = seed;
  for (uint32_t i = 0; i < frames * 2; ++i) {
    // A linear congruential step, whose upper 16 bits become the sample.
    state = state * 1664525U + 1013904223U;
    le(file, state >> 16, 2);
  }
  std::ofstream(path, std::ios::binary) << file;
}

}  // namespace

std::string CdImage() {
  static const std::string image = [] {
    const std::filesystem::path folder = PlayerMedia::Get().root() / "cd";
    std::filesystem::create_directories(folder);
    // 88200 frames is 2 s, and 66150 is 1.5 s.
    WriteNoiseWav((folder / "one.wav").string(), 88200, 1);
    WriteNoiseWav((folder / "two.wav").string(), 66150, 2);
    const std::string cue = (folder / "disc.cue").string();
    tonecast::testing::BurnAudioImage(cue, {(folder / "one.wav").string(), (folder / "two.wav").string()});
    return cue;
  }();
  return image;
}

std::string RouteAudioTo(const std::string& name) {
  const std::string path = PlayerMedia::Get() / name;
  // Removed so that a read sees only this run's output.
  std::filesystem::remove(path);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  // The dummy video driver opens no window.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  return path;
}

}  // namespace tonecast::player::testing
