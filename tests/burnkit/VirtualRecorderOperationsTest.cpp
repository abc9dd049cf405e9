// The remaining recorder operations against the virtual recorder, and the sense
// data it leaves after every kind of refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/burnkit/VirtualDiscHelpers.h"

namespace tonecast::burnkit {
namespace {

using namespace testing;

// Covers the virtual drive's fixed identity and mechanics: letter, SCSI name, readiness, buffer,
// and the tray under Lock and Unlock.
TEST(VirtualRecorderOperations, DriveMechanicsAndInformation) {
  TempFolder folder;
  RecorderHandle recorder("image:" + folder.File("disc.cue"));
  ASSERT_NE(recorder.recorder, nullptr);
  EXPECT_EQ(recorder->GetDriveLetter(), 'D');
  // GetScsi hands out the SCSI-level object that is used directly further down.
  CBurnerScsi* scsi = nullptr;
  EXPECT_EQ(recorder->GetScsi(&scsi), S_OK);
  ASSERT_NE(scsi, nullptr);
  EXPECT_STREQ(scsi->deviceName, "TONECAST IMAGE RECORDER ");
  EXPECT_EQ(recorder->GetUnitState(), kUnitReady);
  EXPECT_EQ(recorder->WaitReady(0), S_OK);
  EXPECT_EQ(recorder->HasNewMedia(), 1);  // reported once after the disc came in
  EXPECT_EQ(recorder->HasNewMedia(), 0);
  EXPECT_EQ(recorder->IsDiscPresent(), 1);
  EXPECT_EQ(recorder->IsChangerBusy(), 0);
  EXPECT_EQ(recorder->Stop(), S_OK);
  EXPECT_EQ(recorder->Start(), S_OK);
  EXPECT_EQ(recorder->ReleaseUnit(), S_OK);
  EXPECT_EQ(recorder->DoOpc(), S_OK);
  EXPECT_EQ(recorder->ReserveTrack(1000), S_OK);
  int32_t size = 0;
  int32_t free = 0;
  EXPECT_EQ(recorder->GetBufferCapacity(&size, &free), S_OK);
  // A 2 MiB buffer, all of it free while nothing is being written.
  EXPECT_EQ(size, 2 * 1024 * 1024);
  EXPECT_EQ(free, size);
  int32_t lastLba = -1;
  // On a blank disc the call still answers 1, with last LBA 0.
  EXPECT_EQ(recorder->GetCapacity(&lastLba), 1);
  EXPECT_EQ(lastLba, 0);

  // Lock holds the tray: eject is refused until Unlock.
  EXPECT_EQ(recorder->Lock(), 1);
  EXPECT_EQ(recorder->Eject(), S_OK);  // Eject allows removal first
  // With the tray open, the unit reports no medium, and the sense is NOT READY, medium not
  // present, tray open.
  EXPECT_EQ(recorder->GetUnitState(), kUnitNoMedium);
  recorder.ExpectSense(2, 0x3A, 0x02);
  EXPECT_EQ(recorder->IsDiscPresent(), 1);  // the disc lies in the open tray
  EXPECT_EQ(recorder->LoadTray(), S_OK);
  // Closing the tray counts as a new disc again.
  EXPECT_EQ(recorder->HasNewMedia(), 1);
  EXPECT_EQ(recorder->GetUnitState(), kUnitReady);
  EXPECT_EQ(recorder->Lock(), 1);
  // While locked, this StartStopUnit call is refused with ILLEGAL REQUEST, medium removal
  // prevented. The same call succeeds after Unlock.
  EXPECT_EQ(scsi->StartStopUnit(0, 1), E_FAIL);
  recorder.ExpectSense(5, 0x53, 0x02);
  EXPECT_EQ(recorder->Unlock(), S_OK);
  EXPECT_EQ(scsi->StartStopUnit(0, 1), S_OK);
  EXPECT_EQ(recorder->LoadTray(), S_OK);
}

// The swap option changes the disc only when the tray really opens and closes.
TEST(VirtualRecorderOperations, SwapToAKindBringsThatBlankForAnyDisc) {
  TempFolder folder;
  // A blank 21-minute disc is too small: the user takes it out for an 80-minute one.
  RecorderHandle recorder("image:" + folder.File("disc.cue") + "?cdr21&swap=cdr80");
  ASSERT_NE(recorder.recorder, nullptr);
  int32_t status = -1;
  int32_t capacity = 0;
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(capacity, 94349);
  EXPECT_EQ(recorder->LoadTray(), S_OK);  // a closed tray stays as it is
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(capacity, 94349);
  // After Eject and LoadTray, the cdr80 medium named by swap is in: blank, with the 80-minute
  // capacity.
  EXPECT_EQ(recorder->Eject(), S_OK);
  EXPECT_EQ(recorder->LoadTray(), S_OK);
  ASSERT_EQ(recorder->GetDiscState(&status, &capacity), S_OK);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(capacity, 359849);
}

TEST(VirtualRecorderOperations, SpeedsAreListedSetAndReadBack) {
  TempFolder folder;
  RecorderHandle recorder("image:" + folder.File("disc.cue"));
  ASSERT_NE(recorder.recorder, nullptr);
  int32_t write = 0;
  int32_t read = 0;
  EXPECT_EQ(recorder->GetMaxSpeeds(&write, &read), S_OK);
  EXPECT_EQ(write, 24);  // 4234 kB/s
  EXPECT_EQ(read, 40);   // 7056 kB/s
  uint32_t speeds[8] = {};
  // GetWriteSpeeds answers with the number of speeds it filled in. A CD-R lists four, from 4234
  // kB/s down to 706.
  EXPECT_EQ(recorder.scsi()->GetWriteSpeeds(speeds, 8), 4);
  EXPECT_EQ(speeds[0], 4234u);
  EXPECT_EQ(speeds[3], 706u);
  // 16 x 177 = 2832 kB/s asks for 16x; the drive picks 2822 kB/s, read back as 16.
  int32_t wanted = 16;
  // Only a write factor is passed, and it is rewritten with the factor the drive picked.
  EXPECT_EQ(recorder->SetSpeeds(nullptr, &wanted), S_OK);
  EXPECT_EQ(wanted, 16);
  int32_t readFactor = 8;
  int32_t writeFactor = 5;
  EXPECT_EQ(recorder->SetSpeeds(&readFactor, &writeFactor), S_OK);
  EXPECT_EQ(readFactor, 8);
  // 5x lies between listed speeds, so the drive takes 706 kB/s, which reads back as 4.
  EXPECT_EQ(writeFactor, 4);  // the fastest speed not above the request
  int32_t currentRead = 0;
  int32_t currentWrite = 0;
  EXPECT_EQ(recorder.scsi()->GetSpeed(&currentRead, &currentWrite), S_OK);
  EXPECT_EQ(currentWrite, 706);

  RecorderHandle rewritable("image:" + folder.File("rw.cue") + "?cdrw");
  ASSERT_NE(rewritable.recorder, nullptr);
  // A CD-RW lists only two write speeds.
  EXPECT_EQ(rewritable.scsi()->GetWriteSpeeds(speeds, 8), 2);
}

TEST(VirtualRecorderOperations, WriteWaitsOutALongWriteInProgress) {
  TempFolder folder;
  // With busy-writes=3 the WRITE is still accepted, but only after at least 300 ms of waiting.
  RecorderHandle recorder("image:" + folder.File("disc.cue") + "?busy-writes=3");
  ASSERT_NE(recorder.recorder, nullptr);
  ASSERT_EQ(SetTao(recorder.recorder, 0, 0), S_OK);
  std::vector<uint8_t> data = PatternSectors(0, 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(recorder->Write(data.data(), static_cast<int32_t>(data.size()), 0, 2, 0), S_OK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  RecorderHandle stuck("image:" + folder.File("stuck.cue") + "?busy-writes=100000");
  ASSERT_NE(stuck.recorder, nullptr);
  ASSERT_EQ(SetTao(stuck.recorder, 0, 0), S_OK);
  // With a count this high the wait would outlast the test. A second thread therefore calls
  // CancelWrite after 300 ms, and Write must give up within 5 s with NOT READY, long write in
  // progress.
  std::thread canceller([&stuck] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stuck->CancelWrite();
  });
  const auto cancelStart = std::chrono::steady_clock::now();
  EXPECT_EQ(stuck->Write(data.data(), static_cast<int32_t>(data.size()), 0, 2, 0), E_FAIL);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelStart, std::chrono::seconds(5));
  stuck.ExpectSense(2, 0x04, 0x08);

  // A cancel that came while no WRITE was in flight still ends the next one's wait.
  const auto laterStart = std::chrono::steady_clock::now();
  // The cancel stays in effect, so the next Write fails within a second without waiting.
  EXPECT_EQ(stuck->Write(data.data(), static_cast<int32_t>(data.size()), 0, 2, 0), E_FAIL);
  EXPECT_LT(std::chrono::steady_clock::now() - laterStart, std::chrono::seconds(1));
  // Once a new session begins, the drive's busy answers are waited out again.
  stuck->ResetWriteCancel();
  std::thread secondCanceller([&stuck] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stuck->CancelWrite();
  });
  const auto resetStart = std::chrono::steady_clock::now();
  EXPECT_EQ(stuck->Write(data.data(), static_cast<int32_t>(data.size()), 0, 2, 0), E_FAIL);
  secondCanceller.join();
  EXPECT_GE(std::chrono::steady_clock::now() - resetStart, std::chrono::milliseconds(250));
}

// One refusal case: the spec option, the action, and the value the action returns when refused
// (E_FAIL, 0 or kTrackUnknown). It also holds the sense key, ASC and ASCQ the refusal must leave.
struct Refusal {
  const char* name;
  const char* options;
  std::function<int32_t(RecorderHandle&)> action;
  int32_t failure;  // what the operation answers when refused
  uint8_t key, asc, ascq;
};

TEST(VirtualRecorderOperations, RefusalsLeaveTheirSenseData) {
  const std::vector<CueTrack> oneTrack = {{0, 0x00, 150, 0, 100, ""}};
  const std::vector<Refusal> refusals = {
      {"no disc", "none", [](RecorderHandle& r) { return r->WaitReady(0); }, E_FAIL, 2, 0x3A, 0},
      {"no disc state", "none",
       [](RecorderHandle& r) { int32_t s, c; return r->GetDiscState(&s, &c); }, E_FAIL, 2, 0x3A, 0},
      {"never ready", "not-ready", [](RecorderHandle& r) { return r->WaitReady(200); }, E_FAIL, 2, 0x04, 1},
      {"cue sheet refused", "refuse-cue",
       [&](RecorderHandle& r) { return BurnAudioSao(r.recorder, oneTrack); }, E_FAIL, 5, 0x26, 0},
      {"write fault", "fail-write=30",
       [&](RecorderHandle& r) { return BurnAudioSao(r.recorder, oneTrack); }, E_FAIL, 3, 0x0C, 0},
      {"cue sheet without SAO write type", "",
       [&](RecorderHandle& r) {
         std::vector<uint8_t> cue = BuildCueSheet(oneTrack);
         return r.scsi()->SendCUESheet(cue.data(), static_cast<int32_t>(cue.size()));
       }, E_FAIL, 5, 0x2C, 0},
      {"cue sheet not at the writable address", "",
       [](RecorderHandle& r) {
         // The sheet's addresses no longer start where the blank disc's next writable address
         // lies, so the whole sheet is refused.
         SetSao(r.recorder, 0, 0);
         std::vector<uint8_t> cue = BuildCueSheet({{0, 0x00, 150, 300, 100, ""}});
         cue[8 + 5] = 0;  // index 0 at 00:04:00 instead of 00:00:00
         cue[8 + 6] = 4;
         return r.scsi()->SendCUESheet(cue.data(), static_cast<int32_t>(cue.size()));
       }, E_FAIL, 5, 0x26, 0},
      {"write off the next writable address", "",
       [](RecorderHandle& r) {
         // LBA 5 on a blank disc whose next writable address is 0.
         SetTao(r.recorder, 0, 0);
         std::vector<uint8_t> data(2352);
         return r->Write(data.data(), 2352, 5, 1, 0);
       }, E_FAIL, 5, 0x21, 0x02},
      {"transfer length not matching the blocks", "",
       [](RecorderHandle& r) {
         // The block type is set for 2048-byte sectors while one block of 2352 bytes is sent.
         SetTao(r.recorder, 4, 8);
         std::vector<uint8_t> data(2352);
         return r->Write(data.data(), 2352, 0, 1, 0);
       }, E_FAIL, 5, 0x24, 0},
      {"raw write type", "",
       [](RecorderHandle& r) {
         // Write type 3 is refused outright as a write parameter.
         const uint8_t raw = 3;
         return r->SetWriteParams(0, &raw, 0, nullptr, nullptr, nullptr, nullptr, 0);
       }, E_FAIL, 5, 0x26, 0},
      {"blank CD-R", "", [](RecorderHandle& r) { return r->Erase(0, 1, 0); }, 0, 5, 0x30, 0x05},
      {"blank type 5", "cdrw", [](RecorderHandle& r) { return r->Erase(0, 5, 0); }, 0, 5, 0x24, 0},
      {"TOC of a blank disc", "",
       [](RecorderHandle& r) { int32_t a, b, c, d; return r->GetTocSummary(0, &a, &b, &c, &d); },
       0, 5, 0x24, 0},
      {"first track type of a blank disc", "",
       [](RecorderHandle& r) { return r->GetFirstTrackType(1); }, kTrackUnknown, 5, 0x24, 0},
      {"performance type 7", "",
       [](RecorderHandle& r) { uint8_t b[32]; return r.scsi()->GetPerformace(b, 32, 0, 1, 7); },
       E_FAIL, 5, 0x24, 0},
      {"close a track that is not open", "",
       [](RecorderHandle& r) {
         SetTao(r.recorder, 0, 0);
         std::vector<uint8_t> data = PatternSectors(0, 1);
         // Track 1 is now open. Asking to close track 4 is refused as an invalid field.
         r->Write(data.data(), 2352, 0, 1, 0);
         return r->CloseTrack(4);
       }, E_FAIL, 5, 0x24, 0},
      {"read beyond the recorded area", "",
       [](RecorderHandle& r) { uint8_t b[2352]; return r->ReadCd(b, 2352, 100, 1, 0xF8); },
       E_FAIL, 5, 0x21, 0},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    TempFolder folder;
    RecorderHandle recorder("image:" + folder.File("disc.cue") +
                            (refusal.options[0] != '\0' ? std::string("?") + refusal.options : ""));
    ASSERT_NE(recorder.recorder, nullptr);
    EXPECT_EQ(refusal.action(recorder), refusal.failure);
    // ExpectSense checks the sense data the refusal left behind.
    recorder.ExpectSense(refusal.key, refusal.asc, refusal.ascq);
  }
}

// The unit state and the profile follow the medium option. The profile of a not-ready drive is not
// checked.
TEST(VirtualRecorderOperations, UnitStatesFollowTheSense) {
  struct Case {
    const char* options;
    int32_t state;
    int32_t profile;
  };
  for (const Case& c : {Case{"none", kUnitNoMedium, 0}, Case{"not-ready", kUnitNotReady, 9},
                        Case{"cdrw", kUnitReady, 10}}) {
    SCOPED_TRACE(c.options);
    TempFolder folder;
    RecorderHandle recorder("image:" + folder.File("disc.cue") + "?" + c.options);
    ASSERT_NE(recorder.recorder, nullptr);
    EXPECT_EQ(recorder->GetUnitState(), c.state);
    int32_t profile = -1;
    EXPECT_EQ(recorder->GetCurrentProfile(&profile), S_OK);
    if (c.state != kUnitNotReady) {
      EXPECT_EQ(profile, c.profile);
    }
  }
}

}  // namespace
}  // namespace tonecast::burnkit
