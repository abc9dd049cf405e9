// wavecast drives and toc on BIN/CUE images: an image burned by the virtual
// recorder reads back as cd-info reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"
#include "tests/peers/PeerTools.h"
#include "tests/support/RunWavecast.h"

namespace {

using tonecast::cdaudio::testing::ScratchFolder;
using tonecast::testing::RunWavecast;

// A 44.1 kHz 16-bit stereo WAV of silence, `frames` frames long.
void WriteWav(const std::filesystem::path& path, uint32_t frames) {
  // Appends `value` as `bytes` little-endian bytes, lowest first; for example, 176400 in 4 bytes
  // gives 0x10 0xB1 0x02 0x00.
  auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  // A 16-bit stereo frame is 2 channels × 2 bytes = 4 bytes.
  const uint32_t data_bytes = frames * 4;
  std::string header = "RIFF";
  // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk, and 8
  // for the data header, which makes 36, plus the data.
  le(header, 36 + data_bytes, 4);
  header += "WAVEfmt ";
  // These are the fmt chunk fields in order: chunk size 16, format 1 (PCM), 2 channels, 44100 Hz,
  // 176400 bytes per second (44100 × 4), block align 4, and 16 bits per sample.
  for (auto [value, bytes] : std::vector<std::pair<uint32_t, int>>{{16, 4}, {1, 2}, {2, 2}, {44100, 4}, {176400, 4}, {4, 2}, {16, 2}}) {
    le(header, value, bytes);
  }
  header += "data";
  le(header, data_bytes, 4);
  // The header is followed by data_bytes zero bytes, which is silence.
  std::ofstream(path, std::ios::binary) << header << std::string(data_bytes, '\0');
}

// "N: MM:SS:FF  LSN type" rows of cd-info's track list, as "N MM:SS:FF LSN type".
std::vector<std::string> CdInfoRows(const std::string& output) {
  std::vector<std::string> rows;
  // Captures the track number, MSF, LSN and type word; the line may begin with blanks.
  const std::regex row(R"(^\s*(\d+): (\d\d:\d\d:\d\d)\s+(\d+) (\w+))");
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    // Data tracks show their mode ("data", "XA", ...).
    const std::string kind = match[4] == "audio" ? "audio" : match[4] == "leadout" ? "leadout" : "data";
    // std::stol drops any leading zeros of the LSN, so it compares equal to the plain number in
    // wavecast's JSON.
    rows.push_back(match[1].str() + " " + match[2].str() + " " + std::to_string(std::stol(match[3])) + " " + kind);
  }
  return rows;
}

// Builds rows of the same shape from wavecast's toc JSON, so the two outputs can be compared as
// strings; the pattern needs the keys in the order number, lsn, msf, audio.
std::vector<std::string> OurRows(const std::string& json) {
  std::vector<std::string> rows;
  const std::regex track(R"re(\{"number":(\d+),"lsn":(\d+),"msf":"([0-9:]+)","audio":(true|false))re");
  for (std::sregex_iterator it(json.begin(), json.end(), track), end; it != end; ++it) {
    rows.push_back((*it)[1].str() + " " + (*it)[3].str() + " " + (*it)[2].str() + " " +
                   ((*it)[4] == "true" ? "audio" : "data"));
  }
  std::smatch leadout;
  if (std::regex_search(json, leadout, std::regex(R"("leadout_lsn":(\d+))"))) {
    // Adds the 150-frame (two-second) gap between LSN and MSF before formatting; for example, LSN
    // 1200 becomes 1350, and 1350/4500 = 0, (1350/75)%60 = 18 and 1350%75 = 0 give "00:18:00".
    const long lsn = std::stol(leadout[1]) + 150;
    char msf[64];
    std::snprintf(msf, sizeof msf, "%02ld:%02ld:%02ld", lsn / 4500, (lsn / 75) % 60, lsn % 75);
    // The lead-out row is numbered 170, as it is in cd-info's list.
    rows.push_back("170 " + std::string(msf) + " " + leadout[1].str() + " leadout");
  }
  return rows;
}

TEST(TocCommand, ImagesFromTheVirtualRecorderReadAsCdInfoReadsThem) {
  ScratchFolder folder;
  // 588 frames fill one 2352-byte CD sector, so a.wav lasts 4 s plus 7 sectors and b.wav lasts 6 s
  // plus 50 sectors.
  WriteWav(folder.path() / "a.wav", 44100 * 4 + 588 * 7);
  WriteWav(folder.path() / "b.wav", 44100 * 6 + 588 * 50);
  std::filesystem::create_directories(folder.path() / "tree");
  std::ofstream(folder.path() / "tree" / "notes.txt") << "liner notes\n";
  const std::string a = (folder.path() / "a.wav").string();
  const std::string b = (folder.path() / "b.wav").string();
  struct Case {
    std::string name;
    std::vector<std::string> content;
    std::string first_last;
    std::vector<std::string> durations;
  };
  const std::vector<Case> cases = {
      {"audio", {"--audio", a, b, a}, R"("first":1,"last":3)", {"00:06", "00:08", "00:04"}},
      // CD-Extra: the data track in a second session; the last audio track ends at
      // the first session's lead-out.
      {"extra", {"--audio", a, b, "--data", (folder.path() / "tree").string()}, R"("first":1,"last":3)",
       {"00:06", "00:06", "00:00"}},
  };
  for (const Case& c : cases) {
    const std::string cue = (folder.path() / (c.name + ".cue")).string();
    // The "image:" recorder writes the burn to a BIN/CUE image at the cue path.
    std::vector<std::string> burn_args = {"burn", "--recorder", "image:" + cue};
    burn_args.insert(burn_args.end(), c.content.begin(), c.content.end());
    const auto burn = RunWavecast(burn_args);
    ASSERT_EQ(burn.exit_code, 0) << burn.Output();

    const auto toc = RunWavecast({"toc", cue, "--json"});
    ASSERT_EQ(toc.exit_code, 0) << toc.Output();
    const tonecast::peers::ToolRun cd_info =
        tonecast::peers::RunTool({"cd-info", "--no-header", "--no-device-info", "--no-analyze", "--cue-file", cue});
    ASSERT_EQ(cd_info.exitCode, 0) << cd_info.errors;
    const std::vector<std::string> expected = CdInfoRows(cd_info.output);
    // Both cases hold three tracks plus the lead-out, so cd-info must list exactly four rows.
    ASSERT_EQ(expected.size(), 4u) << cd_info.output;
    EXPECT_EQ(OurRows(toc.out), expected) << c.name << "\n" << toc.out;
    EXPECT_NE(toc.out.find(c.first_last), std::string::npos) << toc.out;
    // The disc id must be 8 lowercase hexadecimal digits.
    EXPECT_TRUE(std::regex_search(toc.out, std::regex(R"("discid":"[0-9a-f]{8}")"))) << toc.out;
    std::vector<std::string> durations;
    const std::regex duration(R"re("duration":"(\d\d:\d\d)")re");
    for (std::sregex_iterator it(toc.out.begin(), toc.out.end(), duration), end; it != end; ++it) {
      durations.push_back((*it)[1].str());
    }
    EXPECT_EQ(durations, c.durations) << c.name;
  }

  // This reuses audio.cue, which the first case burned, so this step depends on the loop having
  // run that case.
  const std::string cue = (folder.path() / "audio.cue").string();
  const auto drives = RunWavecast({"drives", "--image", cue, "--json"});
  ASSERT_EQ(drives.exit_code, 0) << drives.Output();
  EXPECT_NE(drives.out.find(R"("device":")" + cue + R"re(","name":"disc image","disc":true,"audio_tracks":3})re"),
            std::string::npos)
      << drives.out;
}

TEST(TocCommand, DriveWithoutAnAudioDiscExitsOne) {
  ScratchFolder folder;
  const std::string data_only =
      tonecast::cdaudio::testing::WriteDiscImage(folder.path(), "data", {{false, 900}}).string();
  // Both an image holding only a data track and a cue file that does not exist must fail and say
  // why.
  for (const std::string& source : {data_only, (folder.path() / "missing.cue").string()}) {
    const auto run = RunWavecast({"toc", source});
    EXPECT_NE(run.exit_code, 0) << source;
    EXPECT_FALSE(run.err.empty());
  }
  // For the data-only image the exit code is exactly 1.
  EXPECT_EQ(RunWavecast({"toc", data_only}).exit_code, 1);
  EXPECT_NE(RunWavecast({"toc", data_only}).err.find("holds no audio disc"), std::string::npos);
}

}  // namespace
