// CBurnHelper: the disc check (insert, replace or erase through the sink), the
// write speed, and the session.
#include "burnkit/BurnHelper.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "burnkit/IsoImage.h"
#include "burnkit/MtCdr.h"

namespace tonecast::burnkit {
namespace {

constexpr uint32_t kDiscUnusable = 0xFFFFFFFFu;
constexpr uint32_t kUserGaveUp = 16;
constexpr int32_t kRoomSectors = 1000;  // kept free beyond the session's sectors
constexpr int32_t kMaxSpeedEntries = 100;
constexpr int32_t kFallbackSpeed = 48;

}  // namespace

CBurnHelper::CBurnHelper() = default;
CBurnHelper::~CBurnHelper() = default;
CBurnHelper::CBurnHelper(const CBurnHelper& other) = default;
CBurnHelper& CBurnHelper::operator=(const CBurnHelper& other) = default;

int32_t CBurnHelper::Notify(int32_t code, int64_t value) {
  return sink_ != nullptr ? sink_->Send(code, value, nullptr) : 0;
}

int32_t CBurnHelper::WaitMedia() { return Notify(kNotifyInsertDisc); }

void CBurnHelper::Refuse(int32_t reason) {
  if (sink_ != nullptr) sink_->Post(kNotifyUnexpectedFailure, reason, nullptr);
}

int32_t CBurnHelper::Unload() { return recorder_ != nullptr ? recorder_->Eject() : E_FAIL; }

int32_t CBurnHelper::Burn(IBurnNotifySink* sink, ICdRecorder* recorder, ITree* tree,
                          int32_t speed, int32_t discType, const char* tempDir,
                          const track_file_t* tracks, int32_t trackCount, int32_t gapSeconds) {
  sink_ = sink;
  recorder_ = recorder;
  tree_ = tree;
  lastResult_ = -1;
  // Audio CDs (1, 3) need tracks; a data disc (0) needs the tree and writes no
  // tracks (any given are left out, as the session takes none for it); a mixed
  // disc (4) and a CD-Extra (5) need both. Disc type 2 has no defined
  // session-at-once layout. A refusal is told (notification 24 with the reason
  // code), never a silent -1.
  const bool audio = discType == kDiscAudio || discType == kDiscAudioAlt;
  const bool dataOnly = discType == kDiscData;
  const bool withData = discType == kDiscMixed || discType == kDiscCdExtra;
  if (dataOnly) trackCount = 0;
  if (recorder == nullptr || !(audio || dataOnly || withData) || gapSeconds < 0) {
    Refuse(kStopDataTrackUnsupported);
    return -1;
  }
  if ((audio && tree != nullptr) || ((dataOnly || withData) && tree == nullptr) ||
      (!dataOnly && (trackCount <= 0 || trackCount > 99 || tracks == nullptr))) {
    Refuse(kStopTrackUnusable);
    return -1;
  }
  // No gap is longer than a whole disc; larger values would overflow the sector
  // arithmetic (seconds × 75 × tracks) rather than be refused.
  constexpr int32_t kMaxGapSeconds = 80 * 60;
  if (gapSeconds > kMaxGapSeconds) return -1;
  neededSectors_ = 0;
  if (tree != nullptr) {
    const uint32_t imageBytes = CountISOLength(tree);
    if (imageBytes == 0 || imageBytes == 0xFFFFFFFFu) {
      Refuse(kStopDataTrackUnsupported);
      return -1;
    }
    neededSectors_ += static_cast<int32_t>(imageBytes / kIsoSectorBytes);
  }
  // As the session lays the tracks out: every track after the first of the
  // session gets its pregap, so a disc that passes here is not found too small later.
  const int64_t pregap = discType == kDiscCdExtra ? 150 : static_cast<int64_t>(gapSeconds) * 75;
  int64_t needed = neededSectors_;
  for (int32_t i = 0; i < trackCount; ++i) {
    needed += CheckFileSectors(tracks[i].path);
    // Gaps from a list put their silence between the files; the rest of a gap is
    // file data, counted with its file.
    const int64_t silence = trackGaps_ != nullptr && i > 0 ? trackGaps_[i].silenceSectors : pregap;
    if (i > 0 || (tree != nullptr && discType != kDiscCdExtra)) needed += silence;
  }
  neededSectors_ = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX - kRoomSectors));
  if (CheckDisc() == 0) return -1;

  int32_t writeSpeed = ChooseSpeed(recorder, speed);
  recorder->SetSpeeds(nullptr, &writeSpeed);
  CBurnerScsi* scsi = nullptr;
  int32_t currentRead = 0;
  int32_t currentWrite = 0;
  if (recorder->GetScsi(&scsi) == S_OK && scsi != nullptr) scsi->GetSpeed(&currentRead, &currentWrite);
  Notify(kNotifyWriteSpeed, currentWrite / 176);

  std::vector<const char*> paths(static_cast<size_t>(trackCount) * 2);
  for (int32_t i = 0; i < trackCount; ++i) {
    paths[i] = tracks[i].path;
    paths[trackCount + i] = tracks[i].displayText;
  }
  _tagCreate create{};
  create.writeType = kSessionAtOnce;
  create.sink = sink;
  create.discType = discType;
  create.recorder = recorder;
  create.tree = tree;
  create.options = 0;
  create.bufe = 1;
  create.testWrite = 0;
  create.paths = paths.data();
  create.count = dataOnly ? 0 : trackCount;
  create.gapSeconds = gapSeconds;
  create.reserved = 0;
  create.tempDir = tempDir;
  CCreateDisc session;
  session.Init(&create);
  session.SetCdText(cdText_);
  session.SetTrackGaps(trackGaps_);
  session.SetDataDigest(dataDigest_);
  lastResult_ = session.BeginCreate();
  return 0;
}

int32_t CBurnHelper::ChooseSpeed(ICdRecorder* recorder, int32_t requested) {
  int32_t fastest = 0;
  CBurnerScsi* scsi = nullptr;
  if (recorder != nullptr && recorder->GetScsi(&scsi) == S_OK && scsi != nullptr) {
    uint32_t speeds[kMaxSpeedEntries] = {};
    const int32_t count = scsi->GetWriteSpeeds(speeds, kMaxSpeedEntries);
    if (count > 0 && count <= kMaxSpeedEntries) {
      for (int32_t i = 0; i < count; ++i) {
        fastest = std::max(fastest, static_cast<int32_t>(speeds[i] / 176));
      }
    }
  }
  if (requested < 1 || requested > fastest) return fastest > 0 ? fastest : kFallbackSpeed;
  return requested;
}

int32_t CBurnHelper::CheckDisc() {
  Notify(kNotifyCheckingDisc);
  for (;;) {
    if (TestUnit() == 0) {
      int32_t status = 0;
      int32_t capacity = 0;
      if (recorder_->GetDiscState(&status, &capacity) != S_OK) {
        Notify(kNotifyDiscStateUnreadable);
        return 0;
      }
      if (capacity >= neededSectors_ + kRoomSectors) return 1;
      if (Notify(kNotifyDiscTooSmall) == 0) {
        Notify(kNotifyCancelled);
        return 0;
      }
    }
    recorder_->Eject();
    if (WaitMedia() == 0) return 0;
  }
}

uint32_t CBurnHelper::TestUnit() {
  recorder_->LoadTray();
  recorder_->WaitReady(15000);
  int32_t status = 0;
  int32_t capacity = 0;
  while (recorder_->GetDiscState(&status, &capacity) != S_OK) {
    if (WaitMedia() == 0) return kUserGaveUp;
    recorder_->LoadTray();
    recorder_->WaitReady(15000);
  }
  if (status == 0) return 0;
  if (recorder_->IsErasable() == 0) {
    Notify(kNotifyCannotErase);
    return kDiscUnusable;
  }
  recorder_->Lock();
  if (Notify(kNotifyAskErase) == 0) {
    recorder_->Unlock();
    return kDiscUnusable;
  }
  Notify(kNotifyEraseStarts);
  const int32_t erased = eraseThreadEntry();
  recorder_->Unlock();
  Notify(kNotifyEraseEnded);
  // The disc counts as blank only when the erase worked and the drive says so.
  if (erased == 0 || recorder_->GetDiscState(&status, &capacity) != S_OK || status != 0) {
    return kDiscUnusable;
  }
  return 0;
}

int32_t CBurnHelper::eraseThreadEntry() {
  int32_t maxWrite = 0;
  int32_t maxRead = 0;
  if (recorder_->GetMaxSpeeds(&maxWrite, &maxRead) == S_OK) recorder_->SetSpeeds(nullptr, &maxWrite);
  recorder_->SetWriteParams(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
  CBurnerScsi* scsi = nullptr;
  recorder_->GetScsi(&scsi);
  if (scsi != nullptr) scsi->PreventRemoval();
  const int32_t erased = recorder_->Erase(0, 1, 0);
  recorder_->WaitReady(400);
  if (scsi != nullptr) scsi->AllowRemoval();
  recorder_->WaitReady(400);
  if (scsi != nullptr) scsi->ReZero();
  return erased;
}

}  // namespace tonecast::burnkit
