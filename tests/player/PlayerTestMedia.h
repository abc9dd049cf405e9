#pragma once
// Small media for the player tests, made by the ffmpeg tool once per test program,
// and the player's output as SDL's disk audio driver writes it.
#include <filesystem>
#include <string>
#include <vector>

namespace tonecast::player::testing {

class PlayerMedia {
 public:
  // tone.wav/.mp3/.flac: 2 s of 44.1 kHz stereo sine; clip.avi: 2 s of 64x48 test
  // picture at 10 frames a second with sound; silent.avi: the picture alone;
  // album.wav: 6 s of mono sine with album.cue marking tracks at 0, 2 and 4 s.
  static const PlayerMedia& Get();
  std::string operator/(const std::string& name) const { return (root_ / name).string(); }
  const std::filesystem::path& root() const { return root_; }
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  PlayerMedia();
  ~PlayerMedia();
  std::filesystem::path root_;
};

// "cd/disc.cue" (with disc.bin): a CD image burned by the virtual recorder through
// `wavecast burn`, of two tracks of 16-bit stereo noise (2 s and 1.5 s) with the
// recorder's gap between them; burned on first use.
std::string CdImage();

// The file's audio as interleaved 16-bit samples (decoded by ffmpeg), with the
// given channel count.
std::vector<int16_t> DecodeS16(const std::string& path, int channels);
std::vector<int16_t> ReadS16(const std::string& path);

// Where `expected` (from its first non-zero sample on) starts in `played`, or -1.
// Silence the player writes around it (paused or drained output) is skipped.
long FindRun(const std::vector<int16_t>& played, const std::vector<int16_t>& expected);
// Non-zero samples in played[from, end).
long NonZeroFrom(const std::vector<int16_t>& played, std::size_t from);

// Routes the disk audio driver's output to a fresh file (before avp_init/avp_open).
std::string RouteAudioTo(const std::string& name);

}  // namespace tonecast::player::testing
