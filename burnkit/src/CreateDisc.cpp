// CCreateDisc: one burn session, from opening the buffered writer to notification 5.
#include <algorithm>
#include <cstring>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "burnkit/BurnHelper.h"
#include "burnkit/CdText.h"
#include "burnkit/IsoImage.h"
#include "burnkit/MtCdr.h"
#include "burnkit/WrittenDataDigest.h"
#include "burnkit/src/SessionRaise.h"

namespace tonecast::burnkit {
namespace {

using detail::SessionStopRaised;
using detail::TrackFileFailure;

constexpr int32_t kDataPregapSectors = 150;
// Session-at-once data tracks are two sectors longer than their image in the cue
// sheet; the host supplies them (zeros) so that the lead-out comes where announced.
constexpr int32_t kDataRunOutSectors = 2;

// Hands the image's pieces to the buffered writer, asking before each whether the
// burn may go on, as the audio track writers do.
// What went to the writer is recorded in `digest` (may be null).
class WriterImageSink final : public IImageSink {
 public:
  WriterImageSink(CBurnerMtCdr* writer, IBurnNotifySink* notify, WrittenDataDigest* digest)
      : writer_(writer), notify_(notify), digest_(digest) {}
  bool Write(const void* data, uint32_t length) override {
    if (notify_ != nullptr && notify_->Send(kNotifyMayContinue, 0, nullptr) != 0) {
      cancelled_ = true;
      return false;
    }
    if (writer_->Write(data, length) != 1) return false;
    if (digest_ != nullptr) digest_->Add(data, length);
    return true;
  }
  bool cancelled() const { return cancelled_; }

 private:
  CBurnerMtCdr* writer_;
  IBurnNotifySink* notify_;
  WrittenDataDigest* digest_;
  bool cancelled_ = false;
};

// Ends the session for a track writer's result other than "written". After a
// failed WRITE the writer has stopped (31 was sent): nothing more can go out.
void RaiseUnlessWritten(int32_t written, const char* path) {
  if (written == kTrackWritten) return;
  if (written == kTrackCancelled) throw SessionStopRaised{kStopCancelled};
  if (written == kTrackFileError) throw TrackFileFailure(path);
  if (written == kTrackWriteParamsRejected) throw SessionStopRaised{kStopWriteParamsRejected};
  if (written == kTrackWriterNotOpen) throw SessionStopRaised{kStopWriterNotOpened};
  throw SessionStopRaised{kStopWriteFailed};
}

}  // namespace

CCreateDisc::CCreateDisc() = default;
CCreateDisc::~CCreateDisc() = default;

void CCreateDisc::Init(const _tagCreate* parameters) {
  parameters_ = parameters != nullptr ? *parameters : _tagCreate{};
}

void CCreateDisc::Post(int32_t code, int64_t value, const char* text) {
  if (parameters_.sink != nullptr) parameters_.sink->Post(code, value, text);
}

int32_t CCreateDisc::Send(int32_t code, int64_t value, const char* text) {
  return parameters_.sink != nullptr ? parameters_.sink->Send(code, value, text) : 0;
}

int32_t CCreateDisc::ImageSectors() {
  const uint32_t bytes = CountISOLength(parameters_.tree);
  if (bytes == 0 || bytes == 0xFFFFFFFFu) throw SessionStopRaised{kStopDataTrackUnsupported};
  return static_cast<int32_t>(bytes / kIsoSectorBytes);
}

void CCreateDisc::StreamImage(CBurnerMtCdr* writer, int32_t startSector) {
  if (dataDigest_ != nullptr) dataDigest_->Begin(startSector);
  WriterImageSink sink(writer, parameters_.sink, dataDigest_);
  IsoStreamFailure failure;
  if (StreamISOImage(parameters_.tree, &sink, &failure, static_cast<uint32_t>(startSector)) == 1) return;
  if (sink.cancelled()) throw SessionStopRaised{kStopCancelled};
  // The writer stopped after a failed WRITE (31 was sent); otherwise a source file
  // failed, an unexpected failure (24).
  if (writer->HasFailed() || writer->IsStopped()) throw SessionStopRaised{kStopWriteFailed};
  throw TrackFileFailure(failure.path);
}

int32_t CCreateDisc::CreateCdExtra() {
  ICdRecorder* recorder = parameters_.recorder;
  const bool sessionAtOnce = parameters_.writeType == kSessionAtOnce;
  if (parameters_.tree == nullptr || parameters_.count <= 0) throw SessionStopRaised{kStopTrackUnusable};
  const int32_t imageSectors = ImageSectors();

  // The audio session: tracks from 1, 2 seconds before every track after the first.
  std::vector<TrackRecord> table;
  int32_t position = 0;
  for (int32_t i = 0; i < parameters_.count; ++i) {
    TrackRecord track;
    track.number = static_cast<uint8_t>(i + 1);
    track.pregap = i == 0 ? 0 : kDataPregapSectors;
    track.path = parameters_.paths[i];
    track.displayText = parameters_.paths[parameters_.count + i];
    const int32_t sectors = CheckFileSectors(track.path);
    if (sectors <= 0) {
      Post(kNotifyTrackFileUnopenable, 0, track.path);
      throw SessionStopRaised{kStopTrackUnusable};
    }
    // The cue sheet's lead-out must come right after the last sector written,
    // so an audio track is exactly as long as its file.
    track.length = sectors;
    track.start = position + track.pregap;
    position = track.start + track.length;
    table.push_back(track);
  }
  Send(kNotifyTotalSectors, position + imageSectors);

  const auto writeType = static_cast<uint8_t>(parameters_.writeType);
  uint8_t sessionFormat = 0;
  uint8_t trackMode = 4;
  uint8_t blockType = 8;
  if (recorder->SetWriteParams(parameters_.testWrite, &writeType, 1, &sessionFormat, &trackMode,
                               &blockType, nullptr, parameters_.bufe) != S_OK) {
    Post(kNotifyWriteParamsRejected);
    throw SessionStopRaised{kStopWriteParamsRejected};
  }
  if (sessionAtOnce && SendCUESheet(recorder, static_cast<int32_t>(table.size()), table.data()) == 0) {
    throw SessionStopRaised{kStopCueSheetRejected};
  }
  recorder->DoOpc();

  Post(kNotifyAudioTracksStart);
  for (size_t i = 0; i < table.size(); ++i) {
    TrackRecord& track = table[i];
    Post(kNotifyAudioTrackStarts, static_cast<int64_t>(i + 1));
    int32_t written = kTrackFailed;
    if (!sessionAtOnce) {
      int32_t address = 0;
      recorder->GetNextWritableAddress(0, &address, 1);
      track.start = address;
      written = WriteTrackTAO(writer_, &track, parameters_.testWrite, sessionFormat, parameters_.bufe, 1,
                              parameters_.sink);
    } else {
      written = WriteTrackSAO(writer_, &track, parameters_.sink);
    }
    RaiseUnlessWritten(written, track.path);
  }
  Post(kNotifyAllTracksWritten);

  if (writer_->FlushAndSync() == 0) throw SessionStopRaised{kStopWriteFailed};
  if (!sessionAtOnce && recorder->CloseSession() != S_OK) {
    Post(kNotifyCloseSessionFailed);
    throw SessionStopRaised{kStopCloseSessionFailed};
  }

  // The data session, at the next writable address; the image records disc
  // addresses from there on.
  recorder->WaitReady(5000);
  int32_t nextWritable = 0;
  if (recorder->GetNextWritableAddress(0, &nextWritable, 1) != S_OK || nextWritable <= position) {
    Post(kNotifyNextAddressNotFound);
    throw SessionStopRaised{kStopNextAddressNotFound};
  }
  Post(kNotifyDataPregapWritten);
  const uint8_t dataWriteType = kTrackAtOnce;
  sessionFormat = 0x20;  // CD-ROM XA
  trackMode = 4;
  blockType = 10;        // Mode 2 form 1, 2048 bytes
  // The mode page takes the subheader's four bytes as they lie in memory:
  // 00 00 08 00 (submode: data).
  const uint8_t subHeaderBytes[4] = {0x00, 0x00, 0x08, 0x00};
  int32_t subHeaderValue = 0;
  std::memcpy(&subHeaderValue, subHeaderBytes, sizeof subHeaderValue);
  if (recorder->SetWriteParams(parameters_.testWrite, &dataWriteType, 0, &sessionFormat, &trackMode,
                               &blockType, &subHeaderValue, parameters_.bufe) != S_OK) {
    Post(kNotifyWriteParamsRejected);
    throw SessionStopRaised{kStopWriteParamsRejected};
  }
  if (writer_->SetTrack(nextWritable, 2048) == 0) throw SessionStopRaised{kStopWriterNotOpened};
  StreamImage(writer_, nextWritable);
  return 1;
}

int32_t CCreateDisc::BeginCreate() {
  ICdRecorder* recorder = parameters_.recorder;
  if (recorder == nullptr) {
    EndCreate(0);
    return 0;
  }
  const bool sessionAtOnce = parameters_.writeType == kSessionAtOnce;
  CBurnerMtCdr writer;
  writer_ = &writer;
  int32_t result = 0;
  bool writerOpened = false;
  try {
    if (writer.Open(recorder, sessionAtOnce ? -150 : 0, sessionAtOnce ? 2352 : 2048,
                    parameters_.sink) == 0) {
      throw SessionStopRaised{kStopWriterNotOpened};
    }
    writerOpened = true;
    recorder->Lock();
    if (parameters_.discType == kDiscCdExtra) {
      result = CreateCdExtra() == 1 ? 1 : 0;
    } else if (parameters_.discType == kDiscVideoCd) {
      throw SessionStopRaised{kStopDataTrackUnsupported};  // no defined session for it
    } else {
      const int32_t created = CreateGeneric();
      // The disc turned out too small only now: said, never a silent failure.
      if (created == kStopDiscTooSmall) Post(kNotifyUnexpectedFailure, kStopDiscTooSmall);
      result = created == 1 ? 1 : 0;
    }
  } catch (const SessionStopRaised& stop) {
    result = 0;
    if (stop.code == kStopCancelled) {
      writer.Cancel();
      Post(kNotifyCancelled);
    }
  } catch (...) {
    // File errors and anything else unforeseen end the session, never the program.
    result = 0;
    Post(kNotifyUnexpectedFailure);
  }
  if (writerOpened) {
    // A WRITE that failed in the final flush fails the session too.
    if (writer.FlushAndSync() == 0) result = 0;
    writer.Shutdown();
    if (result == 1) Post(kNotifySessionCompleted);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    recorder->WaitReady(2000);
    if ((!sessionAtOnce || parameters_.discType == kDiscCdExtra) &&
        recorder->CloseSession() != S_OK) {
      Post(kNotifyCloseSessionFailed);
      result = 0;
    }
    recorder->Unlock();
  }
  writer_ = nullptr;
  EndCreate(result);
  return result;
}

void CCreateDisc::EndCreate(int32_t result) {
  if (ejectAtEnd_ && parameters_.recorder != nullptr) parameters_.recorder->Eject();
  Post(kNotifySessionEnded, result);
}

int32_t CCreateDisc::CreateGeneric() {
  ICdRecorder* recorder = parameters_.recorder;
  const bool sessionAtOnce = parameters_.writeType == kSessionAtOnce;
  const int32_t discType = parameters_.discType;
  std::vector<TrackRecord> table;
  int32_t position = 0;
  if (parameters_.tree != nullptr) {
    const int32_t imageSectors = ImageSectors();
    TrackRecord data;
    data.start = 0;
    data.length = imageSectors + 2;
    data.number = 1;
    data.trackMode = 4;
    data.dataBlockType = 8;
    table.push_back(data);
    position = imageSectors;
  }
  const size_t firstAudio = table.size();
  for (int32_t i = 0; i < parameters_.count; ++i) {
    TrackRecord track;
    track.number = static_cast<uint8_t>(table.size() + 1);
    track.pregap = table.empty() ? 0 : parameters_.gapSeconds * 75;
    track.trackMode = discType == kDiscData || discType == kDiscVideoCd ? 4 : 0;
    track.dataBlockType = discType == kDiscData ? 8 : (discType == kDiscVideoCd ? 13 : 0);
    track.path = parameters_.paths[i];
    track.displayText = parameters_.paths[parameters_.count + i];
    const int32_t sectors = CheckFileSectors(track.path);
    if (sectors <= 0) {
      // An empty, unreadable or refused track file would put a track of no
      // sectors into the cue sheet.
      Post(kNotifyTrackFileUnopenable, 0, track.path);
      throw SessionStopRaised{kStopTrackUnusable};
    }
    const int32_t padding = track.trackMode == 4 ? 2 : 0;
    track.length = sectors + padding;
    if (trackGaps_ != nullptr && !table.empty()) {
      // The pregap as the list places it; each track keeps at least a sector of its own.
      const track_gap_t& gap = trackGaps_[i];
      track.pregap = std::max(gap.silenceSectors, 0);
      track.pregapInPreviousData =
          std::clamp(gap.previousDataSectors, 0, std::max(table.back().length - 1, 0));
      track.pregapInOwnData = std::clamp(gap.ownDataSectors, 0, track.length - 1);
    }
    track.start = position + track.pregap;
    position += track.pregap + track.length - padding;
    table.push_back(track);
  }
  if (table.empty()) throw SessionStopRaised{kStopTrackUnusable};
  const int32_t total = position;

  int32_t status = 0;
  int32_t capacity = 0;
  if (recorder->GetDiscState(&status, &capacity) != S_OK) {
    Post(kNotifyDiscStateUnreadable);
    throw SessionStopRaised{kStopDiscStateUnreadable};
  }
  if (capacity < total + 1000) return kStopDiscTooSmall;
  Send(kNotifyTotalSectors, total + total % 2 + 166);

  recorder->WaitReady(10000);
  const auto writeType = static_cast<uint8_t>(parameters_.writeType);
  const uint8_t sessionFormat = discType == kDiscVideoCd ? 0x20 : 0;
  const uint8_t trackMode = 4;
  const uint8_t blockType = 8;
  if (recorder->SetWriteParams(parameters_.testWrite, &writeType, 0, &sessionFormat, &trackMode,
                               &blockType, nullptr, parameters_.bufe) != S_OK) {
    Post(kNotifyWriteParamsRejected);
    throw SessionStopRaised{kStopWriteParamsRejected};
  }
  recorder->DoOpc();
  const bool withCdText = sessionAtOnce && cdText_ != nullptr && parameters_.tree == nullptr;
  if (sessionAtOnce &&
      SendCUESheetWithLeadIn(recorder, static_cast<int32_t>(table.size()), table.data(),
                             withCdText ? 0x41 : 0x01) == 0) {
    Send(kNotifyCueSheetRejected);
    throw SessionStopRaised{kStopCueSheetRejected};
  }
  if (withCdText && WriteCdTextLeadIn(writer_, cdText_) != 0) {
    Post(kNotifyUnexpectedFailure);
    throw SessionStopRaised{kStopCdTextFailed};
  }
  Post(kNotifyWritingStarts);

  if (parameters_.tree != nullptr) {
    if (sessionAtOnce) {
      Post(kNotifyDataPregapStarts);
      std::vector<uint8_t> zeros(static_cast<size_t>(5) * 2048, 0);
      for (int32_t lba = -kDataPregapSectors; lba < 0; lba += 5) {
        if (recorder->Write(zeros.data(), static_cast<int32_t>(zeros.size()), lba, 5, 0) != S_OK) {
          Send(kNotifyWriteFailed);
          throw SessionStopRaised{kStopWriteFailed};
        }
      }
      Post(kNotifyDataPregapWritten);
    }
    writer_->SetTrack(0, 2048);
    StreamImage(writer_, 0);
    if (sessionAtOnce) {
      const std::vector<uint8_t> runOut(static_cast<size_t>(kDataRunOutSectors) * 2048, 0);
      if (writer_->Write(runOut.data(), static_cast<uint32_t>(runOut.size())) == 0) {
        throw SessionStopRaised{kStopWriteFailed};
      }
      // The data track's last sectors must be on the disc before the audio follows.
      if (writer_->Flush() == 0) throw SessionStopRaised{kStopWriteFailed};
    } else if (writer_->FlushAndCloseTrack(1) == 0) {
      throw SessionStopRaised{kStopWriteFailed};
    }
  }
  if (discType == kDiscMixed && firstAudio < table.size()) {
    writer_->SetTrack(table[firstAudio].start - table[firstAudio].pregap, 2352);
  }

  Post(kNotifyAudioTracksStart);
  for (size_t i = firstAudio, n = 1; i < table.size(); ++i, ++n) {
    TrackRecord& track = table[i];
    Post(kNotifyAudioTrackStarts, static_cast<int64_t>(n));
    int32_t written = kTrackFailed;
    if (!sessionAtOnce) {
      int32_t address = 0;
      recorder->GetNextWritableAddress(0, &address, 1);
      track.start = address;
      written = WriteTrackTAO(writer_, &track, parameters_.testWrite, sessionFormat,
                              parameters_.bufe, 0, parameters_.sink);
    } else {
      written = WriteTrackSAO(writer_, &track, parameters_.sink);
    }
    RaiseUnlessWritten(written, track.path);
  }
  Post(kNotifyAllTracksWritten);
  return 1;
}

}  // namespace tonecast::burnkit
