// The creator's burn procedure as the desktop drives it, with a stand-in converter:
// Stop while encoding asks first and leaves the entries as the panel shows them, a
// converter that writes no audio is refused clearly, and neither leaves a temporary
// file or a locked drive behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/CdBurnProcedure.h"
#include "app/config/BuiltinStrings.h"
#include "burnkit/BurnResult.h"
#include "burnkit/ImageRecorder.h"
#include "tests/config/MemoryProfile.h"

namespace {

using namespace tonecast;
using namespace tonecast::cdaudio;
using conversion::JobStatus;

// Answers Yes/No from a script (No once it runs out) and keeps what was said.
class ScriptedPrompt final : public config::UserPrompt {
 public:
  explicit ScriptedPrompt(std::vector<bool> answers) : answers_(std::move(answers)) {}
  bool AskYesNo(std::string_view text, config::MessageKind) override {
    std::lock_guard lock(prompt_lock);
    questions_.emplace_back(text);
    const size_t index = questions_.size() - 1;
    return index < answers_.size() && answers_[index];
  }
  void ShowMessage(std::string_view text, config::MessageKind) override {
    std::lock_guard lock(prompt_lock);
    messages_.emplace_back(text);
  }
  std::vector<std::string> Questions() const {
    std::lock_guard lock(prompt_lock);
    return questions_;
  }
  std::vector<std::string> Messages() const {
    std::lock_guard lock(prompt_lock);
    return messages_;
  }

 private:
  mutable std::mutex prompt_lock;  // guards the three vectors
  const std::vector<bool> answers_;
  std::vector<std::string> questions_;
  std::vector<std::string> messages_;
};

class NoWaiting final : public DiscWaitingView {
 public:
  void ShowWaiting(const DiscWaitingTexts&, bool) override {}
  WaitChoice PollChoice(std::chrono::milliseconds) override { return WaitChoice::kCancel; }
};

std::string Text(uint32_t id) { return std::string(config::BuiltinText(id)); }

// A one-second silent 44.1 kHz stereo WAV, which probing takes as audio.
void WriteWav(const std::string& path) {
  const uint32_t bytes = 44100 * 4;
  std::string wav = "RIFF";
  const auto le = [&wav](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  le(36 + bytes, 4);
  wav += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(2, 2);
  le(44100, 4);
  le(44100 * 4, 4);
  le(4, 2);
  le(16, 2);
  wav += "data";
  le(bytes, 4);
  wav.append(bytes, '\0');
  std::ofstream(path, std::ios::binary) << wav;
}

class CdBurnProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "procedure-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    burnkit::SetSystemDriveScan(0);
    burnkit::RemoveImageRecorders();
    ASSERT_EQ(burnkit::AddImageRecorder(("image:" + folder_ + "/disc.cue").c_str(), nullptr), burnkit::S_OK);
    burnkit::RecorderArray_t recorders{};
    ASSERT_GE(burnkit::RetryRecorder(&recorders), 0);
    ASSERT_EQ(recorders.count, 1);
    recorder_ = recorders.recorders[0];
    choices_.recorder = recorder_;
    choices_.burn_temp = folder_ + "/burntemp";
    choices_.converter = TONECAST_FAKE_CONVERTER;
    choices_.working_directory = folder_;
  }
  void TearDown() override {
    if (recorder_ != nullptr) recorder_->Release();
    burnkit::RemoveImageRecorders();
    std::filesystem::remove_all(folder_);
  }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }
  bool TemporaryFolderLeft() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(choices_.burn_temp, error)) {
      if (entry.path().filename().string().rfind("burn-", 0) == 0) return true;
    }
    return false;
  }

  std::string folder_;
  burnkit::ICdRecorder* recorder_ = nullptr;
  CdBurnChoices choices_;
  NoWaiting waiting_;
  CdBurnEvents events_;
  tonecast::testing::MemoryProfile profile_{{}, "wav", "wav", "WAV"};
};

TEST_F(CdBurnProcedureTest, StopWhileEncodingAsksFirstAndLeavesNothingBehind) {
  WriteWav(File("a.wav"));
  WriteWav(File("b.wav"));
  std::ofstream(File("a.wav.steps")) << "progress:0.5\nwait:never\nwrite\n";
  CdCreatorList list(profile_, [](uint32_t id) { return Text(id); });
  ASSERT_EQ(list.Add(File("a.wav")), 0);
  ASSERT_EQ(list.Add(File("b.wav")), 1);
  ScriptedPrompt prompt({false, true});
  CdBurnProcedure procedure(list, choices_, prompt, waiting_, events_, [](uint32_t id) { return Text(id); });
  ASSERT_TRUE(procedure.Start());
  conversion::Job& first = list.Jobs().LockRows().JobAt(0);
  conversion::Job& second = list.Jobs().LockRows().JobAt(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (first.status != JobStatus::kEncoding && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(first.status.load(), JobStatus::kEncoding);
  EXPECT_FALSE(procedure.AskAndStop());  // No changes nothing
  EXPECT_EQ(first.status.load(), JobStatus::kEncoding);
  EXPECT_TRUE(procedure.Busy());
  EXPECT_TRUE(procedure.AskAndStop());
  procedure.Wait();
  EXPECT_EQ(prompt.Questions(), (std::vector<std::string>{Text(126), Text(126)}));
  // The running entry was stopped (6), the queued one returned to pending (0).
  EXPECT_EQ(first.status.load(), JobStatus::kAborted);
  EXPECT_EQ(second.status.load(), JobStatus::kIdle);
  const CdBurnOutcome outcome = procedure.Outcome();
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(TemporaryFolderLeft());
  EXPECT_FALSE(std::filesystem::exists(File("disc.cue")));
  EXPECT_EQ(recorder_->Eject(), burnkit::S_OK);  // the drive was unlocked
}

TEST_F(CdBurnProcedureTest, ATemporaryFileWithoutAudioIsRefusedClearly) {
  // The stand-in converter exits 0 but writes its arguments, no WAV.
  WriteWav(File("a.wav"));
  CdCreatorList list(profile_, [](uint32_t id) { return Text(id); });
  ASSERT_EQ(list.Add(File("a.wav")), 0);
  ScriptedPrompt prompt({});
  CdBurnProcedure procedure(list, choices_, prompt, waiting_, events_, [](uint32_t id) { return Text(id); });
  ASSERT_TRUE(procedure.Start());
  procedure.Wait();
  const CdBurnOutcome outcome = procedure.Outcome();
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[0], "The temporary file of " + File("a.wav") + " holds no audio.");
  EXPECT_EQ(outcome.failures[1], Text(burn_text::kAllEncodesFailed));
  EXPECT_EQ(prompt.Messages(), (std::vector<std::string>{Text(burn_text::kAllEncodesFailed)}));
  EXPECT_EQ(outcome.copies_burned, 0);
  EXPECT_FALSE(TemporaryFolderLeft());
  EXPECT_FALSE(std::filesystem::exists(File("disc.cue")));
  EXPECT_EQ(recorder_->Eject(), burnkit::S_OK);
}

}  // namespace

namespace {

// Looks whether the front end's media poll is paused when the burn of a copy starts.
class PollingEvents final : public CdBurnEvents {
 public:
  explicit PollingEvents(const RecorderMediaPoll& poll) : poll_(poll) {}
  void Status(const std::string& text) override {
    if (text == Text(burn_text::kBurnDiscStarting)) paused_during_burn = poll_.Paused();
  }
  std::atomic<bool> paused_during_burn{false};

 private:
  const RecorderMediaPoll& poll_;
};

TEST_F(CdBurnProcedureTest, ADataDiscCompilationBurnsTheEncodedFilesUnderItsLabel) {
  // Each entry is converted in its profile's own format and becomes a file of the
  // disc; the stand-in converter writes its arguments, which is all a file needs.
  WriteWav(File("a.wav"));
  WriteWav(File("b.wav"));
  tonecast::testing::MemoryProfile mp3({}, "mp3", "mp3", "MP3");
  CdCreatorList list(mp3, [](uint32_t id) { return Text(id); });
  ASSERT_EQ(list.Add(File("a.wav")), 0);
  ASSERT_EQ(list.Add(File("b.wav")), 1);
  choices_.kind = CompilationKind::kDataDisc;
  choices_.data_label = "MIXTAPE";
  // The creator's media poll stays off the drive while the burn runs, and sees the
  // burned disc once it ended.
  RecorderMediaPoll poll(std::chrono::hours(1), [](uint64_t, const RecorderMedia&) {});
  poll.Watch(recorder_);
  choices_.poll_pause = &poll;
  PollingEvents events(poll);
  ScriptedPrompt prompt({});
  CdBurnProcedure procedure(list, choices_, prompt, waiting_, events, [](uint32_t id) { return Text(id); });
  ASSERT_TRUE(procedure.Start());
  procedure.Wait();
  EXPECT_TRUE(events.paused_during_burn.load());
  EXPECT_FALSE(poll.Paused());
  poll.Watch(nullptr);
  const CdBurnOutcome outcome = procedure.Outcome();
  EXPECT_EQ(outcome.copies_burned, 1) << (outcome.failures.empty() ? "" : outcome.failures[0]);
  std::ifstream cue(File("disc.cue"));
  const std::string sheet((std::istreambuf_iterator<char>(cue)), std::istreambuf_iterator<char>());
  EXPECT_NE(sheet.find("TRACK 01 MODE1/2352"), std::string::npos) << sheet;
  std::ifstream bin(File("disc.bin"), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
  EXPECT_NE(image.find("MIXTAPE"), std::string::npos);
  EXPECT_NE(image.find("01.MP3"), std::string::npos);
  EXPECT_NE(image.find("02.MP3"), std::string::npos);
  EXPECT_FALSE(TemporaryFolderLeft());
}

}  // namespace
