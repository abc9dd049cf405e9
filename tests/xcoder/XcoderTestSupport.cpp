/*
 * Helpers for the xcoder tests that start external programs and read back what they did.
 * RunProcess does the work underneath: it starts a program with stdin on /dev/null, drains stdout
 * and stderr through two pipes at once, then waits and turns the wait status into an exit code.
 * RunXcoder, MakeTone, the probe helpers and DecodeS16 only build ffmpeg, ffprobe or xcoder
 * argument lists and shape that result, throwing when a needed file cannot be made or decoded.
 * ScratchFolder gives each user a unique temporary directory that disappears, contents and all,
 * when the object is destroyed.
 */
#include "tests/xcoder/XcoderTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Passed to posix_spawnp so each child inherits the test's environment, including the PATH that
// finds ffmpeg and ffprobe.
extern char** environ;

namespace tonecast::xcoder::testing {

ProcessResult RunProcess(const std::vector<std::string>& arguments) {
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the raw pipe ends out of the child; only the dup2 copies on fds 1 and 2
  // survive, so EOF arrives once the child and its own writers are gone.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // stdin comes from /dev/null, so a child that reads input sees end of file instead of the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // The strings stay owned by arguments for the whole spawn; the const_cast only satisfies the
  // char* argv type.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or its own copies would keep the pipes open and the read
  // loop would never see EOF.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result;
  // On a failed start exit_code keeps ProcessResult's default and err carries the reason; there is
  // no child to wait for.
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    result.err = "cannot start " + arguments[0] + ": " + std::strerror(spawned);
    return result;
  }
  // Both pipes are polled together so a child that fills one pipe while the test waits on the
  // other cannot stall either side.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    // Any poll error ends collection early; the child is still waited for below.
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // Closed streams are marked -1, which poll skips. POLLHUP and POLLERR are included so the
      // final read returns 0 or fails, which closes that side and lowers open_count.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal is reported as 128 plus the signal number, so SIGKILL (9) gives
  // 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// TONECAST_PROGRAM_DIR_BUILT is a build-time string macro; the result is a path, so posix_spawnp
// uses it as given.
std::string XcoderPath() { return std::string(TONECAST_PROGRAM_DIR_BUILT) + "/xcoder"; }

ProcessResult RunXcoder(const std::string& source, const std::vector<std::string>& options, const std::string& output) {
  // Fixed flags come first, the test's options after the source, and the output path last.
  std::vector<std::string> arguments{XcoderPath(), "-qmor", "-y", "-i", source};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(output);
  return RunProcess(arguments);
}

ScratchFolder::ScratchFolder() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern buffer itself becomes the made
  // directory's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "xcoder-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, even when the folder is already
  // gone.
  std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) names.push_back(entry.path().filename().string());
  // Sorted so that comparisons do not depend on directory order; an empty folder gives an empty
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

void MakeTone(const std::string& path, double seconds, int sample_rate, int channels, double frequency,
              const std::vector<std::string>& extra_output_options) {
  // std::to_string writes doubles with six decimals, so 0.5 s appears as duration=0.500000.
  std::vector<std::string> arguments{
      "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
      "sine=frequency=" + std::to_string(frequency) + ":duration=" + std::to_string(seconds) +
          ":sample_rate=" + std::to_string(sample_rate),
      "-ac", std::to_string(channels)};
  arguments.insert(arguments.end(), extra_output_options.begin(), extra_output_options.end());
  arguments.push_back(path);
  const auto result = RunProcess(arguments);
  // Throws with ffmpeg's stderr, so a fixture fails at once instead of tests running on a missing
  // file.
  if (result.exit_code != 0) throw std::runtime_error("ffmpeg could not make " + path + ": " + result.err);
}

std::string ProbeValue(const std::string& path, const std::string& entry) {
  // Reads only the first audio stream; nokey prints bare values. Trailing line ends are trimmed
  // first, then only the first line is kept when several values print.
  const auto result = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                                  "default=noprint_wrappers=1:nokey=1", path});
  std::string value = result.out;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  if (const size_t newline = value.find('\n'); newline != std::string::npos) value.resize(newline);
  return value;
}

std::string ProbeTag(const std::string& path, const std::string& key) {
  // Container tags are tried first; an empty result, whether missing or empty-valued, falls back
  // to the first audio stream's tags.
  std::string value = ProbeValue(path, "format_tags=" + key);
  if (value.empty()) value = ProbeValue(path, "stream_tags=" + key);
  return value;
}

std::map<std::string, std::string> ProbeSummary(const std::string& path) {
  // Prints key=value lines with tags as "TAG:name"; lines without '=' are skipped, and a repeated
  // key keeps the value printed last.
  const auto result = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name,sample_rate,channels:stream_tags:format=format_name,duration:"
                                  "format_tags",
                                  "-of", "default=noprint_wrappers=1", path});
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < result.out.size()) {
    size_t end = result.out.find('\n', start);
    if (end == std::string::npos) end = result.out.size();
    const std::string line = result.out.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The stream's duration comes first; the format's, printed later, wins.
    fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

std::vector<int16_t> DecodeS16(const std::string& path) {
  const auto result = RunProcess({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  if (result.exit_code != 0) throw std::runtime_error("ffmpeg could not decode " + path + ": " + result.err);
  // Integer division drops an odd trailing byte; the memcpy reads s16le as native int16_t, which
  // assumes a little-endian host.
  std::vector<int16_t> samples(result.out.size() / 2);
  std::memcpy(samples.data(), result.out.data(), samples.size() * 2);
  return samples;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace tonecast::xcoder::testing
