// The creator's pieces that decide before anything is burned: the disc check
// against every kind of medium, the space a compilation takes, the progress shares
// and the converter command line of the temporary encode; the wait for a usable
// disc; and the eraser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cdaudio/BurnProgress.h"
#include "app/cdaudio/CdTrackEncoder.h"
#include "app/cdaudio/DiscEraser.h"
#include "app/cdaudio/DiscWaiting.h"
#include "app/config/BuiltinStrings.h"
#include "app/cdaudio/DiscCheck.h"
#include "burnkit/BurnResult.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"
#include "tests/config/MemoryProfile.h"

namespace {

using namespace tonecast;
using namespace tonecast::cdaudio;
using tonecast::testing::MemoryProfile;
using tonecast::testing::Param;

// The image recorder of `spec`, alone in the scan.
burnkit::ICdRecorder* OpenImageRecorder(const std::string& spec) {
  burnkit::SetSystemDriveScan(0);
  burnkit::RemoveImageRecorders();
  if (burnkit::AddImageRecorder(spec.c_str(), nullptr) != burnkit::S_OK) return nullptr;
  burnkit::RecorderArray_t recorders{};
  if (burnkit::RetryRecorder(&recorders) < 0 || recorders.count != 1) return nullptr;
  return recorders.recorders[0];
}

TEST(DiscCheck, EachMediumGivesItsResult) {
  std::string pattern = (std::filesystem::temp_directory_path() / "disccheck-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  // A disc with one short audio track, for the media that are loaded with content.
  std::ofstream(folder + "/used.cue") << "FILE \"used.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  std::ofstream(folder + "/used.bin") << std::string(2352 * 300, '\0');
  // The same disc left open for another session.
  std::ofstream(folder + "/open.cue")
      << "REM DISC APPENDABLE\nFILE \"used.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  struct Case {
    std::string options;
    int32_t sectors_needed;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"cdr80", 1000, kDiscUsable},
      {"cdr74", 340000, kDiscNoSpace},  // 74 minutes: about 333,000 sectors
      {"none", 1000, kDiscMissing},
      {"cdrw", 1000, kDiscUsable},
      {"cdr80&load", 1000, kDiscNotWritable},
      {"cdrw&load", 1000, kDiscRewritableNotEmpty},
      // Appendable: still asked about, or the session driver would erase it unasked.
      {"cdrw&load&open", 1000, kDiscRewritableNotEmpty},
      {"cdrom", 1000, kDiscReadOnly},
  };
  for (const Case& c : cases) {
    std::string options = c.options;
    std::string name = options.find("load") != std::string::npos || options == "cdrom" ? "used" : "d";
    if (const size_t open = options.find("&open"); open != std::string::npos) {
      options.erase(open);
      name = "open";
    }
    burnkit::ICdRecorder* recorder = OpenImageRecorder("image:" + folder + "/" + name + ".cue?" + options);
    ASSERT_NE(recorder, nullptr) << c.options;
    EXPECT_EQ(CheckDiscForBurn(recorder, c.sectors_needed), c.expected) << c.options;
    recorder->Release();
  }
  EXPECT_EQ(CheckDiscForBurn(nullptr, 0), kDiscCheckFailed);
  burnkit::RemoveImageRecorders();
  std::filesystem::remove_all(folder);
}

TEST(DiscCheck, ReasonAndProfileTexts) {
  EXPECT_EQ(WaitingReasonTextId(kDiscNoSpace), 30537u);
  EXPECT_EQ(WaitingReasonTextId(kDiscNotWritable), WaitingReasonTextId(kDiscReadOnly));
  EXPECT_EQ(WaitingReasonTextId(-5), 30538u);  // anything else: the check failed
  EXPECT_EQ(DiscProfileTextId(19), DiscProfileTextId(20));
  EXPECT_EQ(DiscProfileTextId(0x12), 30547u);  // DVD-RAM: unsupported
}

TEST(CompilationSpace, PregapsCountAsTheSessionDriverLaysThemOut) {
  // Twenty tracks with 2-second gaps take 19 × 150 sectors beyond their files.
  const std::vector<int32_t> twenty(20, 1000);
  EXPECT_EQ(AudioSessionSectors(twenty, 2), 20000 + 2850);
  EXPECT_EQ(AudioSessionSectors(twenty, 0), 20000);
  EXPECT_EQ(AudioSessionSectors({500}, 2), 500);         // no gap before the first track
  EXPECT_EQ(AudioSessionSectors({500, 0, 500}, 2), 0);   // a track of nothing makes no session
  EXPECT_EQ(SectorsNeededOnDisc(22850), 23850);
}

TEST(BurnProgress, SharesAndStepsFollowTheCopies) {
  struct Case {
    int copies;
    double encoding;
    double per_copy;
  };
  for (const Case& c : std::vector<Case>{{0, 60, 40}, {1, 60, 40}, {2, 30, 35}, {3, 30, 70.0 / 3}, {4, 15, 21.25}}) {
    const ProgressShares shares = SharesForCopies(c.copies);
    EXPECT_DOUBLE_EQ(shares.encoding, c.encoding) << c.copies;
    EXPECT_DOUBLE_EQ(shares.per_copy, c.per_copy) << c.copies;
  }
  BurnProgress progress(2);
  progress.EncodingDone(50, 100);
  EXPECT_EQ(progress.Percent(), 15);
  progress.EncodingDone(500, 100);  // capped at the total
  EXPECT_EQ(progress.Percent(), 30);
  // The second copy of 2,200 sectors: from 65, 0.35 per 22 sectors written.
  progress.CopyStarts(1, 2200);
  EXPECT_EQ(progress.Percent(), 65);
  for (int i = 0; i < 3; ++i) progress.SectorsWritten(22);
  progress.SectorsWritten(0);  // a flush moves nothing
  EXPECT_EQ(progress.Percent(), 66);
  for (int i = 0; i < 200; ++i) progress.SectorsWritten(22);
  EXPECT_EQ(progress.Percent(), 100);
}

TEST(TemporaryEncode, CommandLineForcesCdAudioAfterTheProfile) {
  conversion::Job job;
  job.source_path = "/music/-odd \"name\".mp3";
  job.volume = 100;
  job.profile = std::make_unique<MemoryProfile>(
      std::vector<config::ProfileParameter>{Param("ar", "", "22050"), Param("ac", "", "1")}, "mp3", "mp3");
  const conversion::CommandLine line =
      BuildCdTrackCommandLine(job, "/tmp/burn-x/01.wav", "/opt/tonecast/xcoder");
  const std::vector<std::string>& args = line.arguments;
  ASSERT_GE(args.size(), 6u);
  EXPECT_EQ(args.back(), "/tmp/burn-x/01.wav");
  // The file name stays one argument, whatever it holds.
  EXPECT_NE(std::find(args.begin(), args.end(), "/music/-odd \"name\".mp3"), args.end());
  // The forced format comes after the profile's values, so it wins.
  const auto last = [&](const std::string& option) {
    const auto found = std::find(args.rbegin(), args.rend(), option);
    return found == args.rend() || found == args.rbegin() ? std::string() : *(found - 1);
  };
  EXPECT_EQ(last("-ar"), "44100");
  EXPECT_EQ(last("-ac"), "2");
  EXPECT_EQ(last("-acodec"), "pcm_s16le");
  EXPECT_EQ(last("-vol"), "512");
  EXPECT_EQ(last("-f"), "wav");  // the profile's format is another
  EXPECT_EQ(*(args.end() - 2), "-vn");
  EXPECT_EQ(TemporaryTrackPath("/t", 0), std::filesystem::path("/t/01.wav"));
  EXPECT_EQ(TemporaryTrackPath("/t", 98), std::filesystem::path("/t/99.wav"));
}

}  // namespace

namespace {

TEST(DiscEraser, BlanksRewritableDiscsOnlyAndSaysWhenItFailed) {
  std::string pattern = (std::filesystem::temp_directory_path() / "eraser-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  struct Case {
    std::string options;
    cdaudio::EraseKind kind;
    bool erased;
  };
  const std::vector<Case> cases = {{"cdrw&load", cdaudio::EraseKind::kQuick, true},
                                   {"cdrw&load", cdaudio::EraseKind::kFull, true},
                                   {"cdr80&load", cdaudio::EraseKind::kQuick, false}};
  for (const Case& c : cases) {
    std::ofstream(folder + "/used.cue") << "FILE \"used.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(folder + "/used.bin") << std::string(2352 * 300, '\0');
    burnkit::ICdRecorder* recorder = OpenImageRecorder("image:" + folder + "/used.cue?" + c.options);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(cdaudio::EraseEnabled(recorder), c.erased) << c.options;
    cdaudio::DiscEraser eraser;
    std::atomic<int> told{-1};
    ASSERT_TRUE(eraser.Start(recorder, c.kind, [&told](bool erased) { told = erased ? 1 : 0; }));
    eraser.Wait();
    EXPECT_EQ(eraser.Erased(), c.erased) << c.options;
    EXPECT_EQ(told.load(), c.erased ? 1 : 0);
    int32_t status = -1;
    int32_t capacity = 0;
    ASSERT_EQ(recorder->GetDiscState(&status, &capacity), burnkit::S_OK);
    EXPECT_EQ(status == 0, c.erased) << c.options;
    // The image of an erased disc is gone; a disc that could not be erased keeps it.
    EXPECT_EQ(std::filesystem::exists(folder + "/used.bin"), !c.erased) << c.options;
    // A removal disables Erase, an unrelated change leaves it, an arrival asks the disc.
    EXPECT_FALSE(cdaudio::EraseEnabledAfterDeviceChange(recorder, 2, true));
    EXPECT_TRUE(cdaudio::EraseEnabledAfterDeviceChange(recorder, 0, true));
    EXPECT_EQ(cdaudio::EraseEnabledAfterDeviceChange(recorder, 1, false), c.options.rfind("cdrw", 0) == 0);
    recorder->Release();
  }
  EXPECT_FALSE(cdaudio::EraseEnabled(nullptr));
  EXPECT_EQ(cdaudio::EraseProgressStep(cdaudio::EraseKind::kQuick), std::chrono::milliseconds(300));
  EXPECT_EQ(cdaudio::EraseProgressStep(cdaudio::EraseKind::kFull), std::chrono::milliseconds(6000));
  burnkit::RemoveImageRecorders();
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// Brings the user's choices one poll at a time and keeps the texts shown.
class ScriptedWaitingView final : public cdaudio::DiscWaitingView {
 public:
  explicit ScriptedWaitingView(std::vector<cdaudio::WaitChoice> choices) : choices_(std::move(choices)) {}
  void ShowWaiting(const cdaudio::DiscWaitingTexts& texts, bool) override { shown.push_back(texts); }
  cdaudio::WaitChoice PollChoice(std::chrono::milliseconds) override {
    return next_ < choices_.size() ? choices_[next_++] : cdaudio::WaitChoice::kCancel;
  }
  std::vector<cdaudio::DiscWaitingTexts> shown;

 private:
  std::vector<cdaudio::WaitChoice> choices_;
  size_t next_ = 0;
};

class AnswerAll final : public config::UserPrompt {
 public:
  explicit AnswerAll(bool answer) : answer_(answer) {}
  bool AskYesNo(std::string_view, config::MessageKind) override {
    ++asked;
    return answer_;
  }
  void ShowMessage(std::string_view, config::MessageKind) override {}
  int asked = 0;

 private:
  const bool answer_;
};

std::string Builtin(uint32_t id) { return std::string(config::BuiltinText(id)); }

TEST(DiscWaiting, ANewDiscIsCheckedAgainAndTheTextsFollowIt) {
  std::string pattern = (std::filesystem::temp_directory_path() / "waiting-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  std::ofstream(folder + "/used.cue") << "FILE \"used.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  std::ofstream(folder + "/used.bin") << std::string(2352 * 300, '\0');
  // A written CD-R: not writable. Closing the tray brings a blank one (swap).
  burnkit::ICdRecorder* recorder = OpenImageRecorder("image:" + folder + "/used.cue?cdr80&load&swap");
  ASSERT_NE(recorder, nullptr);
  const int32_t reason = cdaudio::CheckDiscForBurn(recorder, 1000);
  ASSERT_EQ(reason, cdaudio::kDiscNotWritable);
  cdaudio::DiscWaitRequest request{recorder, reason, 1000, true, "Test drive"};
  AnswerAll prompt(false);
  // Nothing happens at the first poll; at the second the tray is closed on a new disc.
  ScriptedWaitingView view({cdaudio::WaitChoice::kNone, cdaudio::WaitChoice::kRetry});
  bool agreed = true;
  EXPECT_EQ(cdaudio::WaitForUsableDisc(request, view, prompt, Builtin, &agreed), cdaudio::WaitOutcome::kDiscReady);
  EXPECT_FALSE(agreed);
  EXPECT_EQ(prompt.asked, 0);
  ASSERT_EQ(view.shown.size(), 2u);
  EXPECT_EQ(view.shown[0].reason, Builtin(30536));  // "This disc is not writable..."
  EXPECT_EQ(view.shown[0].drive, "[D] Test drive");
  EXPECT_EQ(view.shown[0].data_size, "2.24 MB");    // 1000 sectors of 2352 bytes
  EXPECT_EQ(view.shown[1].disc_type, "CD-R");
  EXPECT_EQ(view.shown[1].reason, Builtin(cdaudio::WaitingReasonTextId(cdaudio::kDiscUsable)));

  // Ignore is there only when shown; Cancel unlocks the drive.
  ScriptedWaitingView cancelling({cdaudio::WaitChoice::kIgnore, cdaudio::WaitChoice::kCancel});
  request.ignore_shown = false;
  recorder->Lock();
  EXPECT_EQ(cdaudio::WaitForUsableDisc(request, cancelling, prompt, Builtin, &agreed), cdaudio::WaitOutcome::kCancelled);
  EXPECT_EQ(recorder->Eject(), burnkit::S_OK);
  ScriptedWaitingView ignoring({cdaudio::WaitChoice::kIgnore});
  request.ignore_shown = true;
  EXPECT_EQ(cdaudio::WaitForUsableDisc(request, ignoring, prompt, Builtin, &agreed), cdaudio::WaitOutcome::kIgnore);
  recorder->Release();
  burnkit::RemoveImageRecorders();
  std::filesystem::remove_all(folder);
}

}  // namespace
