// Peer check: libcdio's cd-info reads the BIN/CUE image the virtual recorder saved
// and finds the same tracks and lead-out the recorder reported over READ TOC.
// cd-info is installed by scripts/install-deps; its absence fails the test.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "tests/burnkit/VirtualDiscHelpers.h"

// posix_spawnp is handed the test's own environment, so cd-info runs with the same variables as
// the test.
extern char** environ;

namespace tonecast::burnkit {
namespace {

using namespace testing;

// One row of a table of contents as either side reports it. The defaulted == compares the track
// number, the data flag and the start address.
struct TocTrack {
  int number;
  bool data;
  int32_t lsn;
  bool operator==(const TocTrack&) const = default;
};

// Runs a program from an argument list (no shell) and returns its standard output.
bool RunProgram(const std::vector<std::string>& argv, std::string* output, int* status) {
  // The child's standard output is joined to the write end of this pipe, and the parent reads the
  // other end.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write end becomes standard output, and the read end is closed so that only
  // the parent holds it.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers, and argv's strings outlive the call, so the
  // pointers stay valid.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The parent's copy of the write end is already closed, so the read loop below sees end of file
  // once the child has closed its output.
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  ::waitpid(pid, status, 0);
  // true only means the program was started. Its exit code is left in status for the caller to
  // check.
  return true;
}

// The track list of cd-info: "  2: 00:07:00  000375 audio ...", lead-out as track 170.
std::vector<TocTrack> CdInfoTracks(const std::string& cuePath) {
  std::string output;
  // status starts at 0, which reads as a clean exit. If cd-info cannot be started, only the first
  // expectation below reports.
  int status = 0;
  const bool ran = RunProgram({"cd-info", "--no-header", "--no-device-info", "--no-disc-mode",
                               "--no-analyze", "--cue-file", cuePath},
                              &output, &status);
  EXPECT_TRUE(ran) << "cd-info (libcdio-utils) is needed for this peer check";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::vector<TocTrack> tracks;
  // Captures the track number and the address column and skips the MSF time. "  2: 00:07:00
  // 000375 audio" gives number 2, address 375 and a type that is not "data". The lead-out line
  // gives number 170.
  const std::regex line(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (\w+))");
  std::istringstream lines(output);
  std::string text;
  while (std::getline(lines, text)) {
    std::smatch match;
    if (std::regex_search(text, match, line)) {
      // Brace order follows TocTrack: number, then the data flag, then the address.
      tracks.push_back({std::stoi(match[1]), match[3] == "data", std::stoi(match[2])});
    }
  }
  // An empty list means no line of the output matched the expected layout.
  EXPECT_FALSE(tracks.empty()) << output;
  return tracks;
}

// READ TOC format 0 in LBA form, lead-out as track 170 (0xAA).
std::vector<TocTrack> RecorderTracks(ICdRecorder* recorder) {
  CBurnerScsi* scsi = nullptr;
  recorder->GetScsi(&scsi);
  // 804 bytes hold the 4-byte header and up to 100 descriptors of 8 bytes each.
  std::vector<uint8_t> toc(804);
  EXPECT_EQ(scsi->ReadToc(toc.data(), 804, 0, 0, 0), S_OK);
  // The first header field counts the bytes after itself, so adding 2 gives the whole reply. For
  // three tracks and the lead-out the field is 34 and the total is 36.
  const uint32_t length = Byte2ToWord(toc.data()) + 2;
  std::vector<TocTrack> tracks;
  // Stops when the next full 8-byte descriptor would run past the reported length.
  for (uint32_t offset = 4; offset + 8 <= length; offset += 8) {
    const uint8_t* descriptor = toc.data() + offset;
    // Byte 1 carries the control nibble, whose 0x04 bit marks a data track. Byte 2 is the track
    // number, and bytes 4 to 7 are the start address.
    tracks.push_back({descriptor[2], (descriptor[1] & 0x04) != 0,
                      static_cast<int32_t>(Byte4ToLong(descriptor + 4))});
  }
  tracks.back().data = tracks[tracks.size() - 2].data;  // cd-info types the lead-out "leadout"
  return tracks;
}

// cdInfo is taken by value so its lead-out flag can be overwritten without touching the caller's
// list.
void ExpectSameToc(const std::vector<TocTrack>& recorder, std::vector<TocTrack> cdInfo) {
  // Sizes must match before the loop indexes both lists with the same index.
  ASSERT_EQ(recorder.size(), cdInfo.size());
  // The lead-out has no track type to compare, so only its number and address are really checked.
  cdInfo.back().data = recorder.back().data;
  for (size_t i = 0; i < recorder.size(); ++i) {
    EXPECT_EQ(recorder[i].number, cdInfo[i].number) << i;
    EXPECT_EQ(recorder[i].lsn, cdInfo[i].lsn) << "track " << recorder[i].number;
    EXPECT_EQ(recorder[i].data, cdInfo[i].data) << "track " << recorder[i].number;
  }
}

TEST(PeerCdInfo, SessionAtOnceMixedDiscReadsBackWithTheSameToc) {
  TempFolder folder;
  const std::string cue = folder.File("mixed.cue");
  RecorderHandle recorder("image:" + cue + "?cdr74");
  ASSERT_NE(recorder.recorder, nullptr);
  // A Mode 1 data track, then two audio tracks with 2-second gaps.
  const std::vector<CueTrack> tracks = {{4, 0x10, 150, 0, 300, ""},
                                        {0, 0x00, 150, 450, 225, "USABC0000001"},
                                        {0, 0x00, 150, 825, 180, ""}};
  ASSERT_EQ(SetSao(recorder.recorder, 4, 8), S_OK);
  std::vector<uint8_t> sheet = BuildCueSheet(tracks);
  ASSERT_EQ(recorder.scsi()->SendCUESheet(sheet.data(), static_cast<int32_t>(sheet.size())), S_OK);
  // Covers -150 to 1004 in pieces of up to 22 sectors. The piece starting at 290 mixes 10 sectors
  // of 2048 bytes with 12 sectors of 2352 bytes.
  for (int32_t lba = -150; lba < 1005;) {
    const int32_t blocks = std::min(22, 1005 - lba);
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < blocks; ++i) {
      // Sectors below 300 belong to the Mode 1 data track, so they are 2048 bytes long.
      const int32_t size = lba + i < 300 ? 2048 : 2352;
      const std::vector<uint8_t> one = PatternSectors(lba + i, 1, size);
      data.insert(data.end(), one.begin(), one.end());
    }
    ASSERT_EQ(recorder->Write(data.data(), static_cast<int32_t>(data.size()), lba, blocks, 0), S_OK);
    lba += blocks;
  }
  ASSERT_EQ(recorder->SyncCache(), S_OK);
  ExpectSameToc(RecorderTracks(recorder.recorder), CdInfoTracks(cue));
}

TEST(PeerCdInfo, TrackAtOnceDiscReadsBackWithTheSameToc) {
  TempFolder folder;
  const std::string cue = folder.File("tao.cue");
  RecorderHandle recorder("image:" + cue + "?cdrw");
  ASSERT_NE(recorder.recorder, nullptr);
  int32_t address = 0;
  // Each track is written at the address the recorder reports as next writable and holds 100 ×
  // track sectors: 100, 200 and then 300.
  for (int track = 1; track <= 3; ++track) {
    ASSERT_EQ(SetTao(recorder.recorder, 0, 0), S_OK);
    ASSERT_EQ(recorder->GetNextWritableAddress(0, &address, 1), S_OK);
    ASSERT_EQ(WriteRange(recorder.recorder, address, address + 100 * track, 2352,
                         [](int32_t lba, int32_t n) { return PatternSectors(lba, n); }), S_OK);
    ASSERT_EQ(recorder->CloseTrack(track), S_OK);
  }
  ASSERT_EQ(recorder->CloseSession(), S_OK);
  const std::vector<TocTrack> reported = RecorderTracks(recorder.recorder);
  // Three tracks and the lead-out make four entries.
  ASSERT_EQ(reported.size(), 4u);
  EXPECT_EQ(reported[1].lsn, 100 + 150);
  ExpectSameToc(reported, CdInfoTracks(cue));
}

}  // namespace
}  // namespace tonecast::burnkit
