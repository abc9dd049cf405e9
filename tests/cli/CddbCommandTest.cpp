// wavecast cddb against a loopback CDDB server: the look-up of an image, the
// chosen match, the cache file, and the queued look-up worked off by --batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cdaudio/CddbRecords.h"
#include "tests/cdaudio/CueTestFiles.h"
#include "tests/cdaudio/DiscImageFiles.h"
#include "tests/cdaudio/LoopbackCddbServer.h"
#include "tests/support/RunWavecast.h"

namespace {

using tonecast::cdaudio::testing::HttpReply;
using tonecast::cdaudio::testing::LoopbackCddbServer;
using tonecast::cdaudio::testing::ScratchFolder;
using tonecast::cdaudio::testing::ServerReply;
using tonecast::testing::RunWavecast;

// Each test gets its own scratch folder and, through WriteDiscImage, a fresh image named "disc"
// built from the two entries given here, so cache and queue files never carry over between tests.
class CddbCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = tonecast::cdaudio::testing::WriteDiscImage(folder_.path(), "disc", {{true, 20000}, {true, 15000}}).string();
  }
  // HOME and the XDG config and data folders all point into the scratch folder, so the CDDB cache
  // and the batch queue land where CddbFolder looks. PATH is cut down to the system folders.
  tonecast::testing::ProgramRun Run(std::vector<std::string> arguments) {
    const std::string home = folder_.path().string();
    return RunWavecast(arguments, {},
                       {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                        "PATH=/usr/bin:/bin"});
  }
  // Under XDG_DATA_HOME, as Run sets it. Both the .cddb cache files and CDDB_Batch.txt are
  // expected here.
  std::filesystem::path CddbFolder() const { return folder_.path() / "data" / "Tonecast" / "CDDB"; }

  ScratchFolder folder_;
  std::string image_;
};

// The server handlers tell a read from a query by this command text: a read gets the full record,
// and anything else gets a match list.
bool IsRead(const std::string& request) { return request.find("cmd=cddb+read") != std::string::npos; }

TEST_F(CddbCommand, LooksUpTheChosenMatchAndWritesTheCache) {
  LoopbackCddbServer server([](const std::string& request) {
    if (IsRead(request)) return HttpReply(tonecast::cdaudio::testing::XmcdRecord() + ".\r\n");
    // An inexact answer with two matches. Because of --choose 2, the later read request must name
    // the second one, "jazz 00000002".
    return HttpReply("211 inexact\r\nrock 00000001 A / One\r\njazz 00000002 B / Two\r\n.\r\n");
  });
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  const auto run = Run({"cddb", image_, "--server", address, "--choose", "2", "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.Output();
  EXPECT_NE(run.out.find(R"("ok":true)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("album":"The Album","year":"1999","genre":"Progressive","titles":["Opening",)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(server.requests().back().find("cddb+read+jazz+00000002"), std::string::npos);
  // The 10 skips the ten characters of `"discid":"`, and the next 8 characters are the disc id
  // that names the cache file.
  const std::string id = run.out.substr(run.out.find(R"("discid":")") + 10, 8);
  EXPECT_TRUE(std::filesystem::exists(CddbFolder() / (id + ".cddb"))) << id;

  // Match numbers start at 1, so 0 is refused with the usage exit code 2, even though no server is
  // given.
  const auto refused = Run({"cddb", image_, "--choose", "0"});
  EXPECT_EQ(refused.exit_code, 2);
}

// The inner block destroys the mute server before the answering server starts, so the two never
// serve at once.
TEST_F(CddbCommand, FailedLookUpIsQueuedAndTheBatchAnswersIt) {
  {
    // Closes the connection without a word: no proper answer, so the query is queued.
    LoopbackCddbServer mute([](const std::string&) { return ServerReply{}; });
    const auto run = Run({"cddb", image_, "--server", "127.0.0.1:" + std::to_string(mute.port()), "--json"});
    EXPECT_EQ(run.exit_code, 1) << run.Output();
    EXPECT_NE(run.out.find(R"("ok":false)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("did not respond correctly to the query command"), std::string::npos) << run.out;
  }
  // The failed query is kept here for a later --batch run.
  ASSERT_TRUE(std::filesystem::exists(CddbFolder() / "CDDB_Batch.txt"));
  LoopbackCddbServer server([](const std::string& request) {
    return IsRead(request) ? HttpReply(tonecast::cdaudio::testing::XmcdRecord() + ".\r\n")
                           : HttpReply("200 rock 7a0aa30b A / B\r\n");
  });
  // The batch retries the queued look-up against the working server. Its exact "200" match is
  // read, the emptied queue file is removed, and the answer is cached.
  const auto batch = Run({"cddb", "--batch", "--server", "127.0.0.1:" + std::to_string(server.port())});
  EXPECT_EQ(batch.exit_code, 0) << batch.Output();
  EXPECT_NE(batch.out.find("1 queued look-up(s) answered, 0 left"), std::string::npos) << batch.out;
  EXPECT_FALSE(std::filesystem::exists(CddbFolder() / "CDDB_Batch.txt"));
  // Only .cddb files count, so any other file in the folder is ignored. Exactly one means the
  // single queued look-up was cached once.
  int cache_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CddbFolder())) {
    cache_files += entry.path().extension() == ".cddb" ? 1 : 0;
  }
  EXPECT_EQ(cache_files, 1);
}

}  // namespace
