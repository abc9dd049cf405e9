// wavecast rip on BIN/CUE images burned by the virtual recorder: the image's audio
// comes back bit-exact per track, AccurateRip verdicts from an answer file, a cut
// image fails its tracks and the rest goes on, and the cue sheet of the rip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/cdaudio/CddbRecords.h"
#include "tests/cdaudio/LoopbackCddbServer.h"
#include "tests/peers/PeerTools.h"
#include "tests/support/DiscImage.h"
#include "tests/support/RunWavecast.h"

namespace {

namespace fs = std::filesystem;
using tonecast::testing::BinSectors;
using tonecast::testing::ImageTrack;
using tonecast::testing::WavData;

// A 44.1 kHz 16-bit stereo WAV of noise-like samples that differ by `seed`.
void WriteWav(const fs::path& path, uint32_t frames, uint32_t seed) {
  // Appends value in little-endian order, low byte first, writing the given number of bytes; WAV
  // headers and samples are little-endian.
  auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::string file = "RIFF";
  // The RIFF size counts everything after this field: the 36 header bytes still to come plus 4
  // bytes per stereo 16-bit frame; 44100 frames give 176436.
  le(file, 36 + frames * 4, 4);
  file += "WAVEfmt ";
  // The fmt chunk: its length 16, PCM (1), 2 channels, 44100 Hz, 176400 bytes a second (44100 ×
  // 4), 4-byte frames and 16-bit samples.
  for (auto [value, bytes] : std::vector<std::pair<uint32_t, int>>{
           {16, 4}, {1, 2}, {2, 2}, {44100, 4}, {176400, 4}, {4, 2}, {16, 2}})
    le(file, value, bytes);
  file += "data";
  le(file, frames * 4, 4);
  // A linear congruential generator stepped once per sample, two samples per frame; the high 16
  // bits of each state become the sample, so different seeds give different audio and the same
  // seed gives the same audio.
  uint32_t state = seed;
  for (uint32_t i = 0; i < frames * 2; ++i) {
    state = state * 1664525U + 1013904223U;
    le(file, state >> 16, 2);
  }
  std::ofstream(path, std::ios::binary) << file;
}

// Burns one three-track image for the whole suite from three WAVs and keeps its track layout in
// layout_, which every test compares against; each test writes its output to a folder of its own
// under the suite's folder.
class WavecastRip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder is named after the process id, so separate test processes do not share it; it is
    // a heap pointer set up and freed together with the suite.
    folder_ = new fs::path(fs::temp_directory_path() / ("wavecast-rip-" + std::to_string(getpid())));
    fs::create_directories(*folder_);
    // The first track is longer than the ten sectors AccurateRip leaves out at the edges.
    WriteWav(*folder_ / "a.wav", 44100 * 2 + 17, 1);
    WriteWav(*folder_ / "b.wav", 44100, 2);
    WriteWav(*folder_ / "c.wav", 30000, 3);
    tonecast::testing::BurnAudioImage(Image(), {(*folder_ / "a.wav").string(), (*folder_ / "b.wav").string(),
                                                (*folder_ / "c.wav").string()});
    // The layout gives each track's start, end, pregap and FileStart in sectors; tests index it by
    // track number minus one.
    layout_ = tonecast::testing::ReadImageLayout(Image());
  }
  static void TearDownTestSuite() {
    fs::remove_all(*folder_);
    delete folder_;
  }
  static std::string Image() { return (*folder_ / "disc.cue").string(); }
  static std::string Bin() { return (*folder_ / "disc.bin").string(); }
  // The folders rips land in when no disc names are known.
  static fs::path Album(const fs::path& out) { return out / "unknown artist" / "unknown album"; }

  fs::path Out(const std::string& name) const { return *folder_ / name; }

  // wavecast with settings of its own, not the user's.
  // (A test that fills the local CDDB cache uses a home of its own.)
  static tonecast::testing::ProgramRun RunWavecast(const std::vector<std::string>& arguments,
                                                   const std::string& home_name = "home") {
    // Config, data, cache and home all lie under one folder of the suite, and LANG=C keeps
    // messages in the English the tests search for.
    const std::string home = (*folder_ / home_name).string();
    return tonecast::testing::RunWavecast(
        arguments, {}, {"XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                        "XDG_CACHE_HOME=" + home + "/cache", "HOME=" + home, "LANG=C"});
  }

  static fs::path* folder_;
  static std::vector<ImageTrack> layout_;
};
fs::path* WavecastRip::folder_ = nullptr;
std::vector<ImageTrack> WavecastRip::layout_;

// {"number":N,"file":"...","status":"...","accuraterip_v1":..,"accuraterip_v2":..,"accurate":..,"confidence":..}
struct JsonTrack {
  // One track object of the rip's JSON, each field kept as its raw text: v1 and v2 keep their
  // quotes or read null.
  int number;
  std::string file, status, v1, v2, accurate, confidence;
};
std::vector<JsonTrack> JsonTracks(const std::string& json) {
  // Matches only objects with exactly these keys in this order; a track written any other way is
  // skipped, which the callers' count checks then catch.
  static const std::regex track(
      R"re(\{"number":(\d+),"file":"([^"]*)","status":"(\w+)","accuraterip_v1":("[0-9a-f]{8}"|null),)re"
      R"re("accuraterip_v2":("[0-9a-f]{8}"|null),"accurate":(true|false|null),"confidence":(\d+|null)\})re");
  std::vector<JsonTrack> tracks;
  for (std::sregex_iterator it(json.begin(), json.end(), track), end; it != end; ++it) {
    const std::smatch& m = *it;
    tracks.push_back({std::stoi(m[1]), m[2], m[3], m[4], m[5], m[6], m[7]});
  }
  return tracks;
}

// Strips the first and last character, here the quotes around a checksum.
std::string Unquoted(const std::string& text) { return text.size() >= 2 ? text.substr(1, text.size() - 2) : text; }

TEST_F(WavecastRip, ToWavGivesBackTheImagesPcmPerTrack) {
  const fs::path out = Out("wav");
  const auto run = RunWavecast({"rip", Image(), "--profile", "wav", "--out", out.string(), "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.Output();
  const std::vector<JsonTrack> tracks = JsonTracks(run.out);
  ASSERT_EQ(tracks.size(), 3U) << run.out;
  EXPECT_NE(run.out.find(R"("discid":")"), std::string::npos);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(i);
    char name[64];
    // The expected name: a two-digit track number, a dash, then the default title; the leading 0
    // holds for tracks 1 to 9.
    std::snprintf(name, sizeof name, "0%zu-Track0%zu.wav", i + 1, i + 1);
    EXPECT_EQ(tracks[i].file, (Album(out) / name).string());
    EXPECT_EQ(tracks[i].status, "completed");
    EXPECT_EQ(tracks[i].accurate, "null");
    // The WAV's samples must equal the image's bytes from the track's FileStart, which comes
    // before start when there is a pregap, up to its end.
    EXPECT_TRUE(WavData(tracks[i].file) == BinSectors(Bin(), layout_[i].FileStart(), layout_[i].end));
  }
  // A second rip keeps the first one's files and names its own "-0".
  const auto again = RunWavecast({"rip", Image(), "--profile", "wav", "--out", out.string(), "--tracks", "2"});
  ASSERT_EQ(again.exit_code, 0) << again.Output();
  // Only track 2 was asked for, so no second copy of track 1 appears.
  EXPECT_TRUE(fs::exists(Album(out) / "02-Track02-0.wav"));
  EXPECT_FALSE(fs::exists(Album(out) / "01-Track01-0.wav"));
}

TEST_F(WavecastRip, ToFlacDecodesToTheSameSamples) {
  const fs::path out = Out("flac");
  const auto run = RunWavecast({"rip", Image(), "--profile", "flac", "--out", out.string(), "--tracks", "1,3"});
  ASSERT_EQ(run.exit_code, 0) << run.Output();
  for (const int number : {1, 3}) {
    SCOPED_TRACE(number);
    const fs::path file = Album(out) / ("0" + std::to_string(number) + "-Track0" + std::to_string(number) + ".flac");
    // ffmpeg decodes the FLAC to raw 16-bit little-endian PCM on standard output, the form in
    // which the BIN holds audio, so the bytes compare directly.
    const auto decoded = tonecast::peers::RunTool({"ffmpeg", "-v", "error", "-i", file.string(), "-f", "s16le", "-"});
    ASSERT_EQ(decoded.exitCode, 0);
    const ImageTrack& track = layout_[static_cast<std::size_t>(number - 1)];
    EXPECT_TRUE(decoded.output == BinSectors(Bin(), track.FileStart(), track.end));
  }
  // Tracks left out of --tracks get no file.
  EXPECT_FALSE(fs::exists(Album(out) / "02-Track02.flac"));
}

TEST_F(WavecastRip, AnAnswerFileJudgesEachTrack) {
  // First the checksums, and the disc's identifiers as wavecast toc shows the TOC.
  const auto first = RunWavecast({"rip", Image(), "--profile", "wav", "--out", Out("ar").string(), "--json"});
  ASSERT_EQ(first.exit_code, 0) << first.Output();
  const std::vector<JsonTrack> tracks = JsonTracks(first.out);
  ASSERT_EQ(tracks.size(), 3U);
  const auto toc = RunWavecast({"toc", Image(), "--json"});
  std::smatch disc_id;
  ASSERT_TRUE(std::regex_search(toc.out, disc_id, std::regex(R"re("discid":"([0-9a-f]{8})")re"))) << toc.out;
  // Both identifiers are sums over the layout: id1 adds every start sector and the leadout; id2
  // adds each start, at least 1, times its track number, plus the leadout times the track count
  // plus one. Starts 0, 200 and 300 with leadout 400 give id1 900 and id2 1×1 + 200×2 + 300×3 +
  // 400×4 = 2901.
  uint32_t id1 = 0, id2 = 0, number = 0;
  for (const ImageTrack& track : layout_) {
    id1 += static_cast<uint32_t>(track.start);
    id2 += std::max<uint32_t>(static_cast<uint32_t>(track.start), 1) * ++number;
  }
  const auto leadout = static_cast<uint32_t>(layout_.back().end);
  id1 += leadout;
  id2 += leadout * (number + 1);

  // Four bytes, low byte first.
  auto le = [](std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  };
  // The answer's header: a first byte, then id1, id2 and the disc id read from the toc, each four
  // bytes.
  std::string answer(1, '\3');
  le(answer, id1);
  le(answer, id2);
  le(answer, static_cast<uint32_t>(std::stoul(disc_id[1], nullptr, 16)));
  // One entry per track: a confidence byte, a checksum and four zero bytes. Track 1 gets its own
  // v1 checksum with confidence 5, track 2 a checksum the test expects it not to have, and track 3
  // its own v2 checksum with confidence 9.
  const std::vector<std::pair<int, std::string>> entries = {
      {5, Unquoted(tracks[0].v1)}, {7, "00000001"}, {9, Unquoted(tracks[2].v2)}};
  for (const auto& [confidence, checksum] : entries) {
    answer.push_back(static_cast<char>(confidence));
    le(answer, static_cast<uint32_t>(std::stoul(checksum, nullptr, 16)));
    le(answer, 0);
  }
  const fs::path answer_file = Out("dBAR-003.bin");
  std::ofstream(answer_file, std::ios::binary) << answer;

  const auto judged = RunWavecast({"rip", Image(), "--profile", "wav", "--out", Out("ar2").string(),
                                   "--accuraterip", answer_file.string(), "--json"});
  ASSERT_EQ(judged.exit_code, 0) << judged.Output();
  const std::vector<JsonTrack> verdicts = JsonTracks(judged.out);
  ASSERT_EQ(verdicts.size(), 3U);
  // A match with either the v1 or the v2 checksum counts as accurate and reports that entry's
  // confidence, while track 2's mismatch gives false.
  EXPECT_EQ(verdicts[0].accurate, "true");
  EXPECT_EQ(verdicts[0].confidence, "5");
  EXPECT_EQ(verdicts[1].accurate, "false");
  EXPECT_EQ(verdicts[2].accurate, "true");
  EXPECT_EQ(verdicts[2].confidence, "9");
  // Without --json the verdicts come as text lines; only tracks 1 and 2 are ripped here.
  const auto plain = RunWavecast({"rip", Image(), "--profile", "wav", "--out", Out("ar3").string(), "--tracks",
                                  "1-2", "--accuraterip", answer_file.string()});
  EXPECT_NE(plain.out.find("track 01: AccurateRip v1 " + Unquoted(tracks[0].v1)), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("accurate (confidence 5)"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("no match"), std::string::npos) << plain.out;

  // The header takes 13 bytes and each entry 9, so 20 bytes end inside the first entry; an answer
  // cut like this is refused with exit code 2.
  std::ofstream(Out("cut.bin"), std::ios::binary) << answer.substr(0, 20);
  const auto refused = RunWavecast({"rip", Image(), "--accuraterip", Out("cut.bin").string()});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("AccurateRip answer"), std::string::npos) << refused.err;
}

TEST_F(WavecastRip, ACutImageFailsItsLostTracksAndTheRestIsRipped) {
  const fs::path cut = Out("cut");
  fs::create_directories(cut);
  fs::copy_file(Image(), cut / "disc.cue");
  fs::copy_file(Bin(), cut / "disc.bin");
  // The copy is cut 20 sectors after track 2's start, so track 1 is whole, track 2 is partly there
  // and track 3 is gone.
  const long end = layout_[1].start + 20;  // inside track 2
  fs::resize_file(cut / "disc.bin", static_cast<std::uintmax_t>(end) * tonecast::testing::kCdSectorBytes);
  const fs::path out = Out("cut-out");
  const auto run = RunWavecast({"rip", (cut / "disc.cue").string(), "--profile", "wav", "--out", out.string(),
                                "--json"});
  // Failed tracks make the exit code 1, yet all three tracks still appear in the JSON.
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<JsonTrack> tracks = JsonTracks(run.out);
  ASSERT_EQ(tracks.size(), 3U) << run.out;
  EXPECT_EQ(tracks[0].status, "completed");
  EXPECT_EQ(tracks[1].status, "failed");
  EXPECT_EQ(tracks[2].status, "failed");
  // The message names the first sector past the cut, the first one the file lacks.
  EXPECT_NE(run.err.find("track 02: cannot read sector " + std::to_string(end)), std::string::npos) << run.err;
  std::vector<std::string> names;
  // Only the complete track's file is left in the album folder; the failed tracks leave nothing
  // behind.
  for (const auto& entry : fs::directory_iterator(Album(out))) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"01-Track01.wav"}));
}

TEST_F(WavecastRip, TheCueSheetNamesEveryTrackFileAndItsPregap) {
  const fs::path out = Out("cue");
  const auto run = RunWavecast({"rip", Image(), "--profile", "wav", "--out", out.string(), "--cue"});
  ASSERT_EQ(run.exit_code, 0) << run.Output();
  std::ifstream in(Album(out) / "unknown album.cue");
  const std::string sheet((std::istreambuf_iterator<char>(in)), {});
  std::string expected;
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    const std::string n = "0" + std::to_string(i + 1);
    expected += "FILE \"" + n + "-Track" + n + ".wav\" WAVE\r\n  TRACK " + n + " AUDIO\r\n    TITLE \"Track" + n +
                "\"\r\n";
    // The pregap in sectors; each track's own file starts at FileStart, so INDEX 01 lies gap
    // sectors into it.
    const long gap = layout_[i].start - layout_[i].FileStart();
    char msf[64];
    // Minutes, seconds and frames at 75 frames a second and 4500 a minute: a gap of 150 sectors is
    // 00:02:00, and no gap is 00:00:00.
    std::snprintf(msf, sizeof msf, "%02ld:%02ld:%02ld", gap / 4500, gap / 75 % 60, gap % 75);
    // INDEX 00 is written only for a track with a pregap, at the start of its file.
    if (gap > 0) expected += "    INDEX 00 00:00:00\r\n";
    expected += std::string("    INDEX 01 ") + msf + "\r\n";
  }
  EXPECT_EQ(sheet, expected);
  // Track 2 has a pregap, so the INDEX 00 case is part of the comparison above.
  EXPECT_GT(layout_[1].pregap, 0);
}

// The CD-TEXT lines of an image's cue sheet (TITLE and PERFORMER, of the disc and
// of each track), in order.
std::vector<std::string> CdTextLines(const std::string& image_cue) {
  std::ifstream in(image_cue);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Leading spaces are dropped so disc and track lines compare alike; lines of spaces only are
    // skipped.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && (line.compare(first, 6, "TITLE ") == 0 || line.compare(first, 10, "PERFORMER ") == 0))
      lines.push_back(line.substr(first));
  }
  return lines;
}

// The sheet recreates the disc: a disc burned with CD-TEXT, ripped and burned
// again from the ripped WAV files, gives an image with the same samples, every
// track starting where it did, and the same CD-TEXT.
TEST_F(WavecastRip, BurningTheRipsCueSheetRecreatesTheDisc) {
  const fs::path titled = Out("titled-disc");
  fs::create_directories(titled);
  // One title per track, the first with quotes in it.
  std::ofstream(titled / "titles.txt") << "First \"Song\"\nSecond\nThird\n";
  const std::string original = (titled / "disc.cue").string();
  tonecast::testing::BurnAudioImage(
      original, {(*folder_ / "a.wav").string(), (*folder_ / "b.wav").string(), (*folder_ / "c.wav").string()},
      {"--title", "The Album", "--performer", "The Band", "--track-titles", (titled / "titles.txt").string()});
  const std::vector<std::string> text = CdTextLines(original);
  ASSERT_EQ(text.size(), 8U);  // the disc's and each track's title and performer

  const fs::path out = Out("again");
  const auto rip = RunWavecast({"rip", original, "--profile", "wav", "--out", out.string(), "--cue"});
  ASSERT_EQ(rip.exit_code, 0) << rip.Output();
  const std::string copy = (Out("again-disc") / "disc.cue").string();
  fs::create_directories(Out("again-disc"));
  // The rip's folders are named from the CD-TEXT, and the second burn takes the rip's cue sheet as
  // its only input.
  tonecast::testing::BurnAudioImage(copy, {(out / "The Band" / "The Album" / "The Album.cue").string()});
  const std::vector<ImageTrack> layout = tonecast::testing::ReadImageLayout(copy);
  ASSERT_EQ(layout.size(), layout_.size());
  // Each track must start, and have its file start, at the same sector as in the first image.
  for (std::size_t i = 0; i < layout.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layout[i].start, layout_[i].start);
    EXPECT_EQ(layout[i].FileStart(), layout_[i].FileStart());
  }
  EXPECT_EQ(layout.back().end, layout_.back().end);
  // The two BIN files must be identical byte for byte.
  EXPECT_TRUE(tonecast::testing::ReadFileBytes((Out("again-disc") / "disc.bin").string()) ==
              tonecast::testing::ReadFileBytes(Bin()));
  EXPECT_EQ(CdTextLines(copy), text);
}

TEST_F(WavecastRip, RefusesWhatItCannotRip) {
  // Each bad invocation is a usage error with exit code 2 and a message containing the given text.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"rip"}, "name a drive"},
      {{"rip", Image(), "--tracks", "2-1"}, "--tracks"},
      {{"rip", Image(), "--tracks", "7"}, "no audio track 7"},
      {{"rip", Image(), "--profile", "no such profile"}, "no profile"},
      {{"rip", (*folder_ / "missing.cue").string()}, "no CD drive or image"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    const auto run = RunWavecast(arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

TEST_F(WavecastRip, CtrlCStopsTheConverterAndLeavesNoPartialFile) {
  // Long enough (three minutes to MP3) to be caught in the middle.
  const fs::path own = Out("interrupt");
  fs::create_directories(own);
  // 180 seconds of audio, so the MP3 encoding is still running when the signal comes.
  WriteWav(own / "long.wav", 44100 * 180, 4);
  tonecast::testing::BurnAudioImage((own / "long.cue").string(), {(own / "long.wav").string()});
  const fs::path out = own / "out";
  const std::string home = (*folder_ / "home").string();
  std::vector<std::string> argv_text = {std::string(TONECAST_PROGRAM_DIR_BUILT) + "/wavecast", "rip",
                                        (own / "long.cue").string(), "--profile", "mp3", "--out", out.string()};
  std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                                       "XDG_CACHE_HOME=" + home + "/cache", "HOME=" + home, "LANG=C"};
  // posix_spawn takes null-terminated arrays of char*; these point into argv_text and env_text,
  // which must outlive the call.
  std::vector<char*> argv, env;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  const std::string log = (own / "stdout").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes to a file the test polls for progress; standard error is dropped.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Interrupted once the converter is under way.
  bool ripping = false;
  // Polls every 10 ms, up to 3000 times (30 s), for the "ripping" line, then waits 300 ms more so
  // the converter is mid-track when the signal arrives.
  for (int i = 0; i < 3000 && !ripping; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ripping = tonecast::testing::ReadFileBytes(log).find("ripping") != std::string::npos;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // SIGINT as Ctrl+C sends it; the child is waited for before ripping is asserted, so it is reaped
  // even when the progress line never came.
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(ripping);
  ASSERT_TRUE(WIFEXITED(status));
  // An interrupted rip exits with 1, reports the track as stopped and leaves no file in the album
  // folder, which may not exist at all.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(tonecast::testing::ReadFileBytes(log).find("track 01: stopped"), std::string::npos)
      << tonecast::testing::ReadFileBytes(log);
  EXPECT_TRUE(!fs::exists(Album(out)) || fs::is_empty(Album(out)));
}

// Names from a CDDB server: cleaned where they name folders and files, and never
// leading out of the output folder; the tags keep them as the server sent them.
TEST_F(WavecastRip, CddbNamesShapeThePathsAndGoRawIntoTheTags) {
  using tonecast::cdaudio::testing::HttpReply;
  // The stock XMCD record is edited so the names hold a colon, slashes, ".." and a question mark;
  // each text replaced must be present, since find would give npos and replace would then throw.
  std::string record = tonecast::cdaudio::testing::XmcdRecord("0b000a03");
  const auto replace = [&](const std::string& from, const std::string& to) {
    record.replace(record.find(from), from.size(), to);
  };
  replace("DTITLE=The Artist / The Al\r\nDTITLE=bum", "DTITLE=AC:DC / ../Back?");
  replace("TTITLE0=Opening", "TTITLE0=Hells Bells");
  replace("TTITLE1=Middle\\tPart", "TTITLE1=../escape");
  replace("TTITLE2=Closing \r\nTTITLE2=Time", "TTITLE2=What: Now");
  // The loopback server answers a read command with the edited record closed by a line holding one
  // dot, and any other request with a single match for the disc.
  tonecast::cdaudio::testing::LoopbackCddbServer server([&record](const std::string& request) {
    if (request.find("cmd=cddb+read") != std::string::npos) return HttpReply(record + ".\r\n");
    return HttpReply("200 rock 0b000a03 AC:DC / ../Back?\r\n");
  });
  // The CDDB server setting is written into a home of its own, so the other tests' settings and
  // cache stay untouched.
  const auto set =
      RunWavecast({"settings", "set", "remotecddb", "127.0.0.1 & " + std::to_string(server.port())}, "cddb-home");
  ASSERT_EQ(set.exit_code, 0) << set.Output();
  const fs::path out = Out("named");
  const auto run =
      RunWavecast({"rip", Image(), "--profile", "flac", "--out", out.string(), "--cddb", "--json"}, "cddb-home");
  ASSERT_EQ(run.exit_code, 0) << run.Output();
  EXPECT_NE(run.out.find(R"("artist":"AC:DC","album":"../Back?")"), std::string::npos) << run.out << run.err;
  // In paths ":", "/" and "?" are dropped, so "AC:DC" becomes ACDC and "../Back?" becomes
  // "..Back", an ordinary folder name that stays under out.
  const fs::path album = out / "ACDC" / "..Back";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"01-Hells Bells.flac", "Hells Bells"}, {"02-..escape.flac", "../escape"}, {"03-What Now.flac", "What: Now"}};
  for (const auto& [name, title] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(album / name));
    const auto probe = tonecast::peers::RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=title,artist,album",
                                                 "-of", "default=nw=1", (album / name).string()});
    // The tags keep every title exactly as the server sent it.
    EXPECT_NE(probe.output.find("TAG:title=" + title + "\n"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("TAG:artist=AC:DC\n"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("TAG:album=../Back?\n"), std::string::npos) << probe.output;
  }
  std::size_t entries = 0;
  // Counting every regular file under out shows the rip wrote only the three tracks there.
  for (const auto& entry : fs::recursive_directory_iterator(out)) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 3U) << "nothing is written anywhere else";
}

}  // namespace
