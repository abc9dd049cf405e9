// Runs the built wavecast convert with the real converter, with its own settings
// and user folders; ffprobe judges what it wrote.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/ScratchFolder.h"
#include "tests/conversion/MediaFixtures.h"

extern char** environ;

namespace tonecast::cli {
namespace {

namespace fs = std::filesystem;
using conversion::testing::MediaFolder;

// exit_code keeps -1 unless the child was spawned, waited for and ended through a normal exit, so
// a child killed by a signal also shows -1; out and err hold whatever the child wrote to its
// stdout and stderr files.
struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class ConvertCommandTest : public ::testing::Test {
 protected:
  // The scratch folder holds the child's config, data and cache homes, its stdout and stderr
  // files, the probe report and the copied inputs under "in".
  testing::ScratchFolder folder_;

  static std::string Program() { return std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast"; }

  // Starts wavecast convert without waiting for it, and returns its pid, or -1 when posix_spawn
  // fails. The child's environment is only the five entries below, so nothing from the test's own
  // environment reaches it, not even PATH.
  pid_t Spawn(std::vector<std::string> args, const std::string& working_directory = {}) {
    args.insert(args.begin(), {Program(), "convert"});
    std::vector<char*> argv;
    // posix_spawn needs non-const char pointers; they point into args' strings, which stay
    // unchanged and alive until the spawn is done.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                         "XDG_DATA_HOME=" + (folder_ / "data").string(),
                                         "XDG_CACHE_HOME=" + (folder_ / "cache").string(),
                                         "HOME=" + folder_.Path().string(), "LANG=C"};
    std::vector<char*> env;
    for (std::string& entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    // Both files are reused by every run, so each spawn replaces the previous run's output.
    const std::string out_file = (folder_ / "stdout").string(), err_file = (folder_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC matters because a shorter output would otherwise leave the end of an earlier run's
    // text behind.
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // An empty working_directory leaves the child in the test's current folder; the chdir step is
    // a glibc extension.
    if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    pid_t child = -1;
    // posix_spawn, unlike posix_spawnp, takes argv[0] as a path as it stands, so the missing PATH
    // does not matter.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }

  // Blocks until the child ends, then reads the two output files, which are complete only once the
  // child is gone.
  Outcome Wait(pid_t child) {
    Outcome outcome;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    outcome.out = testing::ReadFileText((folder_ / "stdout").string());
    outcome.err = testing::ReadFileText((folder_ / "stderr").string());
    return outcome;
  }

  // Synchronous form for tests that need not act while the converter is running.
  Outcome Run(std::vector<std::string> args, const std::string& working_directory = {}) {
    return Wait(Spawn(std::move(args), working_directory));
  }

  // "format_name duration" of a file, as ffprobe sees it.
  std::string Probe(const std::string& path) {
    const std::string report = (folder_ / "probe").string();
    // csv=p=0 prints the two values on one line without a section prefix, e.g. "flac,2.000000" for
    // the two-second tone.
    conversion::testing::RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=format_name,duration", "-of",
                                     "csv=p=0", path},
                                    report);
    // The trailing newline is stripped so results compare equal to bare strings.
    std::string text = testing::ReadFileText(report);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  // Copies a fixture into folder_/in under a new name, replacing any earlier copy, and returns the
  // full path; tests use the name to put odd characters into input paths.
  std::string Copy(const std::string& media_name, const std::string& name) {
    fs::create_directories(folder_ / "in");
    const fs::path target = folder_ / "in" / name;
    fs::copy_file(MediaFolder::Get() / media_name, target, fs::copy_options::overwrite_existing);
    return target.string();
  }
};

TEST_F(ConvertCommandTest, ConvertsFilesAndFoldersIntoTheOutputFolder) {
  const std::string wav = Copy("tone.wav", "tone.wav");
  Copy("tone.mp3", "song.mp3");
  const std::string out = (folder_ / "out" / "new").string();
  // The whole "in" folder is given, so both copies are found; "out/new" does not exist yet and
  // must be created.
  const Outcome run = Run({"--profile", "flac", "--out", out, "--jobs", "2", (folder_ / "in").string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("2 completed, 0 failed, 0 aborted, 0 unknown of 2"), std::string::npos) << run.out;
  // Not a terminal: plain lines, no cursor movement.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  // Each file gets a line naming the source and its output, whose extension comes from the
  // profile.
  EXPECT_NE(run.out.find("tone.wav: completed -> " + out + "/tone.flac"), std::string::npos) << run.out;
  EXPECT_EQ(Probe(out + "/tone.flac"), "flac,2.000000");
  // rfind(..., 0) == 0 is a prefix test: any duration starting with "1.0" passes.
  EXPECT_EQ(Probe(out + "/song.flac").rfind("flac,1.0", 0), 0u);
  // Nothing given on the command line found its way into the settings.
  const std::string settings = testing::ReadFileText((folder_ / "config/Brightfen/Tonecast/settings.keys").string());
  EXPECT_EQ(settings.find(out), std::string::npos);
  (void)wav;
}

TEST_F(ConvertCommandTest, RelativePathsAreTakenFromTheCurrentFolder) {
  Copy("tone.wav", "tone.wav");
  // The converter runs in the program folder; relative names must not follow it there.
  const Outcome run = Run({"--profile", "wav", "--out", "rel-out", "tone.wav"}, (folder_ / "in").string());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(Probe((folder_ / "in/rel-out/tone.wav").string()), "wav,2.000000");
}

TEST_F(ConvertCommandTest, DryRunPrintsEachCommandLineAndWritesNothing) {
  // A name starting with a dash, which the "--" below keeps from being taken as an option.
  const std::string a = Copy("tone.wav", "-dash.wav");
  const std::string b = Copy("tone.wav", "b.wav");
  const std::string out = (folder_ / "out").string();
  // The checks show that --volume 100 becomes "-vol  512" and that, with this scheme, outputs are
  // numbered in argument order: "-dash.wav" turns into "01--dash.mp3".
  const Outcome run = Run({"--profile", "mp3", "--out", out, "--volume", "100", "--scheme", "AE", "--set",
                           "author=Me", "--dry-run", "--", a, b});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string xcoder = std::string(TONECAST_PROGRAM_DIR_BUILT) + "/xcoder";
  const std::string first_line = run.out.substr(0, run.out.find('\n'));
  // The prefix test pins the converter's path, its fixed leading options and the quoted first
  // input.
  EXPECT_EQ(first_line.rfind(xcoder + " -qmor -y  -i \"" + a + "\" ", 0), 0u) << first_line;
  EXPECT_NE(first_line.find(" -vol  512  "), std::string::npos) << first_line;
  EXPECT_NE(first_line.find("-author \"Me\""), std::string::npos) << first_line;
  EXPECT_NE(first_line.find(" \"" + out + "/01--dash.mp3\""), std::string::npos) << first_line;
  EXPECT_NE(run.out.find(" \"" + out + "/02-b.mp3\"\n"), std::string::npos) << run.out;
  // Exactly two newlines: one command line per input and nothing else on stdout.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
  // A dry run does not even create the output folder.
  EXPECT_FALSE(fs::exists(out));
}

// The shell lines, run by GNU parallel, write what the conversion itself writes, and
// create their output folders; names that a shell would mangle stay intact.
TEST_F(ConvertCommandTest, ShellLinesThroughParallelWriteWhatConvertWrites) {
  Copy("tone.wav", "-it's a $HOME `x`.wav");
  Copy("tone.mp3", "song.mp3");
  const std::string input = (folder_ / "in").string();
  const std::string direct = (folder_ / "direct").string();
  // Two missing levels, so the printed lines must create parent folders themselves.
  const std::string spread = (folder_ / "spread" / "deeper").string();
  // The direct conversion is the reference that the shell lines' output is compared with.
  const Outcome converted = Run({"--profile", "mp3", "--out", direct, input});
  ASSERT_EQ(converted.exit_code, 0) << converted.out << converted.err;
  const Outcome lines = Run({"--profile", "mp3", "--out", spread, "--dry-run", "--shell", input});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), 2) << lines.out;
  // The first line starts by creating the output folder; "--" keeps a path from being read as a
  // mkdir option.
  EXPECT_EQ(lines.out.rfind("mkdir -p -- ", 0), 0u) << lines.out;
  EXPECT_FALSE(fs::exists(spread));

  const std::string jobs_file = (folder_ / "jobs.txt").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // parallel reads it.
  std::ofstream(jobs_file) << lines.out;
  // parallel runs each line of the file as a shell command, two at a time; "--halt now,fail=1"
  // stops at the first failing line and gives a non-zero exit.
  ASSERT_EQ(conversion::testing::RunProgram({"parallel", "--will-cite", "--jobs", "2", "--halt", "now,fail=1",
                                             "-a", jobs_file}),
            0);
  std::vector<std::string> names;
  // Each file converted directly must have a byte-identical namesake in the spread folder.
  for (const fs::directory_entry& entry : fs::directory_iterator(direct)) {
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(testing::ReadFileText(entry.path()), testing::ReadFileText(fs::path(spread) / names.back()))
        << names.back();
  }
  // directory_iterator gives no order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"-it's a $HOME `x`.mp3", "song.mp3"}));
  // The spread folder holds exactly the two outputs, with no leftovers.
  EXPECT_EQ(std::distance(fs::directory_iterator(spread), fs::directory_iterator()), 2);
  // Without --dry-run there are no lines to print.
  EXPECT_EQ(Run({"--shell", input}).exit_code, 2);
}

TEST_F(ConvertCommandTest, RefusedOptionsAndUnknownFiles) {
  const std::string wav = Copy("tone.wav", "tone.wav");
  // Exit code 2 marks a command line that is refused before any file is touched.
  const Outcome no_parameter = Run({"--profile", "mp3", "--set", "nosuch=1", wav});
  EXPECT_EQ(no_parameter.exit_code, 2);
  EXPECT_NE(no_parameter.err.find("no parameter \"nosuch\""), std::string::npos);
  // Three jobs against a limit of two processes is refused; the message is matched as the program
  // prints it.
  const Outcome limits = Run({"--jobs", "3", "--max-processes", "2", wav});
  EXPECT_EQ(limits.exit_code, 2);
  EXPECT_NE(limits.err.find("The simultaneous running processes can't more than simultaneous processes."),
            std::string::npos);
  EXPECT_EQ(Run({"--volume", "101", wav}).exit_code, 2);
  EXPECT_EQ(Run({"--profile", "no such profile", wav}).exit_code, 2);

  // "in" already exists because Copy created it above.
  std::ofstream(folder_ / "in" / "junk.mp3") << "not audio";
  const std::string junk = (folder_ / "in" / "junk.mp3").string();
  const std::string missing = (folder_ / "in" / "missing.mp3").string();
  const Outcome mixed = Run({"--profile", "wav", "--out", (folder_ / "out").string(), wav, junk, missing});
  // Exit code 1: the run went ahead, but not every file was converted; unreadable and missing
  // files both count as unknown.
  EXPECT_EQ(mixed.exit_code, 1);
  EXPECT_NE(mixed.out.find("1 completed, 0 failed, 0 aborted, 2 unknown of 3"), std::string::npos) << mixed.out;
  // Each file that was not converted gets its line, naming it and why.
  EXPECT_NE(mixed.err.find("wavecast convert: " + junk + ": not converted, unknown file: not a media file"),
            std::string::npos)
      << mixed.err;
  EXPECT_NE(mixed.err.find("wavecast convert: " + missing + ": not converted, unknown file: No such file or directory"),
            std::string::npos)
      << mixed.err;
  // A file that was converted gets no line on stderr.
  EXPECT_EQ(mixed.err.find(wav), std::string::npos) << mixed.err;
}

TEST_F(ConvertCommandTest, InterruptStopsTheConvertersAndLeavesNoPartialOutput) {
  // A long source, so that the converter is still at work when Ctrl+C comes.
  fs::create_directories(folder_ / "in");
  const std::string source = (folder_ / "in" / "long.wav").string();
  // Ten minutes of noise at 44100 Hz, generated rather than shipped, so the conversion takes long
  // enough to be interrupted.
  ASSERT_EQ(conversion::testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                             "anoisesrc=duration=600:sample_rate=44100", source}),
            0);
  const std::string out = (folder_ / "out").string();
  // Spawn instead of Run, so the test can signal the child while it works.
  const pid_t child = Spawn({"--profile", "ogg", "--out", out, source});
  ASSERT_GT(child, 0);
  // Wait for the converter's temporary file to appear.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(out, error)) {
      if (entry.path().filename().string().find(".xcoder-") != std::string::npos) writing = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(writing);
  // A positive pid sends SIGINT to wavecast alone, not to its process group, so stopping the
  // converters is up to wavecast itself.
  kill(child, SIGINT);
  const Outcome run = Wait(child);
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("0 completed, 0 failed, 1 aborted, 0 unknown of 1"), std::string::npos) << run.out;
  // Neither the temporary file nor a final output may remain.
  EXPECT_TRUE(fs::is_empty(out)) << "partial output left";
}

}  // namespace
}  // namespace tonecast::cli
