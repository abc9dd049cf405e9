// CCreateDisc: one burn session, from opening the buffered writer to notification 5.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "burnkit/BurnHelper.h"
#include "burnkit/CdText.h"
#include "burnkit/MtCdr.h"
#include "burnkit/src/SessionRaise.h"

namespace tonecast::burnkit {
namespace {

using detail::SessionStopRaised;
using detail::TrackFileFailure;

constexpr int32_t kDataPregapSectors = 150;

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

int32_t CCreateDisc::ImageSectors() { throw SessionStopRaised{kStopDataTrackUnsupported}; }

void CCreateDisc::StreamImage(CBurnerMtCdr* /*writer*/) {
  throw SessionStopRaised{kStopDataTrackUnsupported};
}

int32_t CCreateDisc::CreateCdExtra() { throw SessionStopRaised{kStopDataTrackUnsupported}; }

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
      result = CreateGeneric() == 1 ? 1 : 0;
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
    StreamImage(writer_);
    if (sessionAtOnce) {
      writer_->Flush();
    } else {
      writer_->FlushAndCloseTrack(1);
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
    if (written == kTrackCancelled) throw SessionStopRaised{kStopCancelled};
    if (written == kTrackFileError) throw TrackFileFailure(track.path);
    if (written == kTrackWriteParamsRejected) throw SessionStopRaised{kStopWriteParamsRejected};
    if (written == kTrackWriterNotOpen) throw SessionStopRaised{kStopWriterNotOpened};
    if (written != kTrackWritten) {
      // The writer has stopped after a failed WRITE (31 was sent): nothing more can go out.
      throw SessionStopRaised{kStopWriteFailed};
    }
  }
  Post(kNotifyAllTracksWritten);
  return 1;
}

}  // namespace tonecast::burnkit
