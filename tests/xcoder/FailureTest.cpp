// Bad input and failed conversions: one "|Error>>> " line that says what is
// wrong, a non-zero exit code, and no output (not even half of one).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/xcoder/XcoderTestSupport.h"

extern char** environ;

namespace tonecast::xcoder::testing {
namespace {

int CountErrorLines(const std::string& err) {
  int count = 0;
  for (size_t at = err.find("|Error>>> "); at != std::string::npos; at = err.find("|Error>>> ", at + 1))
    if (at == 0 || err[at - 1] == '\n') ++count;
  return count;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

struct FailureCase {
  std::string what;
  std::string source;   // name in the scratch folder, or an absolute path
  std::vector<std::string> options;
  std::string output;   // name in the scratch folder, or an absolute path
  std::string message;  // part of the error line
};

TEST(XcoderFailures, OneErrorLineNonZeroExitAndNoOutput) {
  ScratchFolder folder;
  MakeTone(folder.Path("good.wav"), 1.0, 44100, 2);
  MakeTone(folder.Path("good.flac"), 1.0, 44100, 2);
  MakeTone(folder.Path("surround.wav"), 0.5, 44100, 6);
  MakeTone(folder.Path("deep.wav"), 0.5, 44100, 2, 440, {"-c:a", "pcm_s32le"});
  WriteFile(folder.Path("empty.mp3"), "");
  WriteFile(folder.Path("text.mp3"), "this is not media, just a few words\n");
  const auto wav = ReadBytes(folder.Path("good.wav"));
  WriteFile(folder.Path("cut.wav"), std::string(wav.begin(), wav.begin() + static_cast<long>(wav.size() / 3)));
  const auto flac = ReadBytes(folder.Path("good.flac"));
  WriteFile(folder.Path("cut.flac"), std::string(flac.begin(), flac.begin() + static_cast<long>(flac.size() / 2)));
  std::filesystem::create_directory(folder.Path("a folder"));
  const std::string existing = folder.Path("existing.mp3");
  WriteFile(existing, "keep me");

  const std::vector<FailureCase> cases = {
      {"missing source", "nothing.wav", {}, "o1.mp3", "the source cannot be opened"},
      {"empty source", "empty.mp3", {}, "o2.mp3", "the source file is empty"},
      {"folder as source", "a folder", {}, "o3.mp3", "the source is a folder"},
      {"non-media source", "text.mp3", {}, "o4.mp3", "cannot read the source as media"},
      {"truncated WAV", "cut.wav", {}, "o5.mp3", "the source is truncated"},
      {"truncated FLAC", "cut.flac", {}, "o6.mp3", "the source ends early"},
      {"video-only request", "good.wav", {"-an"}, "o7.mp3", "audio is disabled"},
      {"ape with more than two channels", "good.wav", {"-ac", "6"}, "o8.ape", "cannot write 6 channels as ape"},
      {"ape from a surround source", "surround.wav", {}, "o8b.ape", "cannot write 6 channels as ape"},
      {"ape from a 32-bit source", "deep.wav", {}, "o8c.ape", "cannot write the source's 32-bit audio as ape"},
      {"unknown format", "good.wav", {"-f", "nonesuch"}, "o9.xyz", "unknown output format"},
      {"unknown option", "good.wav", {"-frobnicate"}, "o10.mp3", "unknown option -frobnicate"},
      {"bad bit rate", "good.wav", {"-ab", "lots"}, "o11.mp3", "bad value \"lots\" for -ab"},
      {"rate the encoder refuses", "good.wav", {"-ar", "12345"}, "o12.mp3", "cannot write 12345 Hz"},
      {"channels the encoder refuses", "good.wav", {"-ac", "6"}, "o13.mp3", "cannot write 6 channels"},
      {"missing track", "good.wav", {"-track", "3"}, "o14.mp3", "no audio track 3"},
      {"start past the end", "good.wav", {"-ss", "5"}, "o15.mp3", "no audio in the source at the requested start"},
      {"missing output folder", "good.wav", {}, "no/such/folder/o16.mp3", "the output folder does not exist"},
      // /proc takes no new files, whoever runs the test (root included).
      {"unwritable output folder", "good.wav", {}, "/proc/xcoder-o17.mp3", "cannot write in the output folder /proc"},
      {"missing cue sheet", "none.cue|1", {}, "o18.wav", "none.cue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = c.source.front() == '/' ? c.source : folder.Path(c.source);
    const std::string output = c.output.front() == '/' ? c.output : folder.Path(c.output);
    const auto run = RunXcoder(source, c.options, output);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(CountErrorLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // Only the inputs remain: no output and no temporary file of a failed run.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a folder", "cut.flac", "cut.wav", "deep.wav", "empty.mp3",
                                                      "existing.mp3", "good.flac", "good.wav", "surround.wav",
                                                      "text.mp3"}));

  // Without -y an existing output is left alone.
  const auto run = RunProcess({XcoderPath(), "-qmor", "-i", folder.Path("good.wav"), existing});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find("the output exists and -y was not given"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(existing).size(), 7u);
}

TEST(XcoderFailures, ReplacesAnExistingOutputOnlyWhenComplete) {
  ScratchFolder folder;
  const std::string output = folder.Path("out.flac");
  WriteFile(output, "old content");
  // A failed conversion keeps the previous file untouched.
  auto run = RunXcoder(folder.Path("missing.wav"), {}, output);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(ReadBytes(output).size(), 11u);
  MakeTone(folder.Path("in.wav"), 0.5, 44100, 1);
  // The new file gets the mode of an ordinary file under the caller's umask.
  const mode_t previous_mask = umask(027);
  run = RunXcoder(folder.Path("in.wav"), {}, output);
  umask(previous_mask);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ProbeValue(output, "stream=codec_name"), "flac");
  struct stat status {};
  ASSERT_EQ(stat(output.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A disk that fills up mid-way, as a file size limit: every output writer
// must notice the failed write, report it and leave no file behind.
TEST(XcoderFailures, FullDiskMidwayFailsCleanly) {
  ScratchFolder folder;
  MakeTone(folder.Path("in.wav"), 2.0, 44100, 2);
  for (const std::string name : {"out.wav", "out.flac", "out.mp3"}) {
    SCOPED_TRACE(name);
    const auto run = RunProcess({"prlimit", "--fsize=4000", XcoderPath(), "-qmor", "-y", "-i",
                                 folder.Path("in.wav"), folder.Path(name)});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("|Error>>> "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"in.wav"});
}

// A source whose reads fail part-way (a failing disk): the conversion fails,
// also where the source's length is only estimated from its bit rate and a
// shortened output would otherwise pass for a whole one.
TEST(XcoderFailures, ReadErrorOfTheSourceFailsTheConversion) {
  ScratchFolder folder;
  MakeTone(folder.Path("cbr.mp3"), 4.0, 44100, 2, 440, {"-b:a", "128k", "-write_xing", "0"});
  MakeTone(folder.Path("adts.aac"), 4.0, 44100, 2);
  MakeTone(folder.Path("pcm.wav"), 4.0, 44100, 2);
  for (const std::string name : {"cbr.mp3", "adts.aac", "pcm.wav"}) {
    SCOPED_TRACE(name);
    const std::string source = std::filesystem::canonical(folder.Path(name)).string();
    const std::string output = folder.Path("out-" + name + ".flac");
    const auto run = RunProcess({"env", std::string("LD_PRELOAD=") + TONECAST_READ_FAULT_LIBRARY,
                                 "TONECAST_READ_FAULT_FILE=" + source,
                                 "TONECAST_READ_FAULT_OFFSET=" + std::to_string(ReadBytes(source).size() / 2),
                                 XcoderPath(), "-qmor", "-y", "-i", source, output});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(CountErrorLines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("reading the source failed"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"adts.aac", "cbr.mp3", "pcm.wav"}));
}

// A conversion that is ended from outside while it writes: the source is a
// pipe we feed, so the converter is surely mid-way when the signal comes.
void KillMidway(int signal_number, bool expect_temporary_removed) {
  ScratchFolder folder;
  MakeTone(folder.Path("tone.wav"), 10.0, 44100, 2);
  const std::string fifo = folder.Path("feed.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string output_dir = folder.Path("out");
  std::filesystem::create_directory(output_dir);
  const std::string output = output_dir + "/song.flac";

  std::vector<std::string> arguments{XcoderPath(), "-qmor", "-y", "-i", fifo, output};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  const int feed = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  const auto wav = ReadBytes(folder.Path("tone.wav"));
  // Enough audio for the stream probe (which reads ahead), then wait until the temporary file exists: the source is
  // open and the converter waits for the rest of it.
  const size_t part = 1'000'000;
  ASSERT_GT(wav.size(), part);
  ASSERT_EQ(write(feed, wav.data(), part), static_cast<ssize_t>(part));
  bool writing = false;
  for (int i = 0; i < 200 && !writing; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(output_dir))
      if (entry.is_regular_file()) writing = true;
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(writing);
  kill(pid, signal_number);
  int status = 0;
  waitpid(pid, &status, 0);
  close(feed);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(output));
  // After SIGKILL the hidden temporary file is still there, which shows that
  // the run was caught mid-way, and that the SIGTERM run removed its own.
  EXPECT_EQ(std::filesystem::is_empty(output_dir), expect_temporary_removed);
}

bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// The program that started the converter dies (SIGKILL, so it tidies nothing):
// the converter stops and removes its temporary file by itself.
TEST(XcoderFailures, ConverterEndsWhenItsParentIsKilled) {
  ScratchFolder folder;
  MakeTone(folder.Path("tone.wav"), 10.0, 44100, 2);
  const std::string fifo = folder.Path("feed.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string output_dir = folder.Path("out");
  std::filesystem::create_directory(output_dir);

  std::vector<std::string> arguments{XcoderPath(), "-qmor", "-y", "-i", fifo, output_dir + "/song.flac"};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pid_pipe[2];
  ASSERT_EQ(pipe(pid_pipe), 0);
  // The parent stands in for the program: it starts the converter in its own
  // process group, tells us its id and waits to be killed.
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t converter = -1;
    posix_spawn(&converter, argv[0], &actions, &attributes, argv.data(), environ);
    (void)!write(pid_pipe[1], &converter, sizeof converter);
    for (;;) pause();
  }
  close(pid_pipe[1]);
  pid_t converter = -1;
  ASSERT_EQ(read(pid_pipe[0], &converter, sizeof converter), static_cast<ssize_t>(sizeof converter));
  close(pid_pipe[0]);
  ASSERT_GT(converter, 0);

  const int feed = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  const auto wav = ReadBytes(folder.Path("tone.wav"));
  ASSERT_EQ(write(feed, wav.data(), 1'000'000), 1'000'000);
  bool writing = false;
  for (int i = 0; i < 200 && !writing; ++i) {
    writing = !std::filesystem::is_empty(output_dir);
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(writing);

  kill(parent, SIGKILL);
  int status = 0;
  waitpid(parent, &status, 0);
  bool gone = false;
  for (int i = 0; i < 400 && !gone; ++i) {
    gone = ProcessGone(converter);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  close(feed);
  EXPECT_TRUE(gone);
  if (!gone) kill(converter, SIGKILL);
  EXPECT_TRUE(std::filesystem::is_empty(output_dir));
}

TEST(XcoderFailures, TerminatedConversionLeavesNoFile) { KillMidway(SIGTERM, true); }

// SIGKILL cannot be caught: the hidden temporary file stays, the output name never appears.
TEST(XcoderFailures, KilledConversionLeavesNothingUnderTheOutputName) { KillMidway(SIGKILL, false); }

}  // namespace
}  // namespace tonecast::xcoder::testing
