/*
 * RunProgram spawns a program with its stdout and stderr sent to files and waits for it to exit.
 * MediaFolder is a singleton that, on the first Get, creates a per-process scratch folder and
 * fills it by running ffmpeg through Make. Tests read the fixtures by name through operator/ and
 * can add files with Write. The first Get throws if ffmpeg cannot be started or fails.
 */
#pragma once
// Small media files made by the ffmpeg tool at test time, once per test program,
// in a scratch folder that is removed at exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tonecast::conversion::testing {

// Runs a program from an argument list (never a shell); its exit code, or -1.
inline int RunProgram(const std::vector<std::string>& args, const std::string& stdout_path = "/dev/null",
                      const std::string& stderr_path = "/dev/null") {
  std::vector<char*> argv;
  // The pointers borrow from args, so args must outlive the spawn; the trailing nullptr ends the
  // list.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These are opened in the child as descriptors 1 and 2, and any earlier file is truncated; the
  // defaults discard the output.
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A child killed by a signal, or a failed wait, gives -1, the same as a failed spawn.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class MediaFolder {
 public:
  static const MediaFolder& Get() {
    // The folder is built on first use and destroyed at program exit, which removes it from disk.
    static const MediaFolder folder;
    return folder;
  }

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the path is returned.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return path_ / name;
  }

 private:
  MediaFolder() {
    // The process id keeps test programs that run side by side apart; remove_all clears whatever
    // an earlier run with the same id left.
    path_ = std::filesystem::temp_directory_path() /
            ("tonecast-media-" + std::to_string(getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    // 2 s of stereo 16-bit PCM with tags.
    Make({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-metadata",
          "title=Sine Song", "-metadata", "artist=Tone Maker", "-metadata", "album=Test Tones",
          "-metadata", "date=1999", "-metadata", "track=3/12", "-metadata", "genre=Test",
          "-metadata", "copyright=(c) nobody", "-metadata", "comment=made in a test",
          "tone.wav"});
    Make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame", "-b:a", "64k",
          "-metadata", "date=2150", "-metadata", "composer=Writer", "tone.mp3"});
    Make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "mp2", "-b:a", "128k", "tone.mp2"});
    Make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libvorbis", "-metadata",
          "title=Ogg Title", "-metadata", "ARTIST=Ogg Artist", "tone.ogg"});
    Make({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10:duration=1", "-f", "lavfi", "-i",
          "sine=duration=1", "-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_u8",
          "clip.avi"});
    // 12 s of mono audio for cue sheets with tracks at 0, 4 and 9 s.
    Make({"-f", "lavfi", "-i", "sine=duration=12", "Whole Album.wav"});
  }
  ~MediaFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // For example, tone.mp2 becomes ffmpeg -v error -y ... -fflags +bitexact <folder>/tone.mp2. The
  // flags go just before the output name so that they apply to the output file.
  void Make(std::vector<std::string> args) const {
    args.back() = (path_ / args.back()).string();
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
    args.insert(args.end() - 1, {"-fflags", "+bitexact"});
    if (RunProgram(args) != 0) throw std::runtime_error("ffmpeg could not make " + args.back());
  }

  std::filesystem::path path_;
};

}  // namespace tonecast::conversion::testing
