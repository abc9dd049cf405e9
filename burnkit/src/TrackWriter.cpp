// The per-track writers: a track file streamed into the buffered writer, for
// session-at-once (raw 2352-byte sectors after the cue sheet) or track-at-once.
#include <algorithm>
#include <cstring>
#include <vector>

#include "burnkit/AudioTrack.h"
#include "burnkit/MtCdr.h"
#include "burnkit/src/TrackFile.h"

namespace tonecast::burnkit {
namespace {

using detail::TrackFileKind;
using detail::TrackFileLayout;

constexpr int32_t kPassUnits = CBurnerMtCdr::kSectorsPerChunk;
constexpr int32_t kSubheaderBytes = 8;

// How input payloads become the blocks handed to the writer.
enum class UnitForm {
  kRaw,              // the payload as it is (2352 bytes)
  kSubheaderForm2,   // 8-byte subheader (Form 2) + 2324-byte payload
  kSubheaderForm1,   // 8-byte subheader (Form 1) + 2048-byte payload
  kMode2FromRaw,     // subheader and data of a raw Mode 2 sector (bytes 16-2347)
};

struct StreamPlan {
  UnitForm form = UnitForm::kRaw;
  uint32_t blockBytes = 2352;  // bytes of one block handed to the writer
};

void PutSubheader(uint8_t* unit, uint8_t fileNumber, uint8_t submode) {
  const uint8_t subheader[4] = {fileNumber, 0, submode, 0};
  std::memcpy(unit, subheader, 4);
  std::memcpy(unit + 4, subheader, 4);  // written twice, as the Mode 2 format has it
}

bool WriteSilence(CBurnerMtCdr* writer, int32_t sectors) {
  static const std::vector<uint8_t> zeros(static_cast<size_t>(5) * 2352, 0);
  while (sectors > 0) {
    const int32_t now = std::min(sectors, 5);  // exact: never more than the gap
    if (writer->Write(zeros.data(), static_cast<uint32_t>(now) * 2352) == 0) return false;
    sectors -= now;
  }
  return true;
}

// Streams `sectors` units of the file's data; each pass asks notification 0 first.
int32_t StreamTrackData(CBurnerMtCdr* writer, std::FILE* file, const TrackFileLayout& layout,
                        const StreamPlan& plan, const TrackRecord* track, IBurnNotifySink* sink) {
  if (std::fseek(file, static_cast<long>(layout.dataOffset), SEEK_SET) != 0) return kTrackFileError;
  std::vector<uint8_t> input(static_cast<size_t>(kPassUnits) * layout.payload);
  std::vector<uint8_t> output(static_cast<size_t>(kPassUnits) * plan.blockBytes);
  const auto fileNumber = static_cast<uint8_t>(track->number > 0 ? track->number - 1 : 0);
  uint64_t remaining = layout.dataBytes;
  while (remaining > 0) {
    if (sink != nullptr && sink->Send(kNotifyMayContinue, 0, nullptr) != 0) return kTrackCancelled;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, input.size()));
    if (std::fread(input.data(), 1, want, file) != want) {
      // The file shrank or cannot be read: never burn stale bytes, and say which.
      if (sink != nullptr) {
        sink->Post(kNotifyTrackFileUnopenable, std::feof(file) != 0 ? kTrackFileChangedSize : kTrackFileUnusable,
                   track->path);
      }
      return kTrackFileError;
    }
    remaining -= want;
    const size_t units = (want + layout.payload - 1) / layout.payload;
    // The last unit's tail is silence, not what the buffer held from the pass before.
    std::memset(input.data() + want, 0, units * layout.payload - want);
    if (plan.form == UnitForm::kRaw) {
      if (writer->Write(input.data(), static_cast<uint32_t>(units * layout.payload)) == 0) {
        return kTrackFailed;
      }
      continue;
    }
    std::fill(output.begin(), output.end(), 0);
    for (size_t i = 0; i < units; ++i) {
      uint8_t* unit = output.data() + i * plan.blockBytes;
      const uint8_t* payload = input.data() + i * layout.payload;
      switch (plan.form) {
        case UnitForm::kSubheaderForm2:
          PutSubheader(unit, fileNumber, 0x20);
          std::memcpy(unit + kSubheaderBytes, payload, 2324);
          break;
        case UnitForm::kSubheaderForm1:
          PutSubheader(unit, fileNumber, 0x08);
          std::memcpy(unit + kSubheaderBytes, payload, 2048);
          break;
        case UnitForm::kMode2FromRaw:
          std::memcpy(unit, payload + 16, 2332);
          break;
        case UnitForm::kRaw:
          break;
      }
    }
    if (writer->Write(output.data(), static_cast<uint32_t>(units * plan.blockBytes)) == 0) {
      return kTrackFailed;
    }
  }
  return kTrackWritten;
}

// Opens and lays out the track's file; posts notification 2 when it cannot be used.
detail::FilePtr OpenLaidOut(const TrackRecord* track, TrackFileKind kind, TrackFileLayout* layout,
                            IBurnNotifySink* sink) {
  detail::FilePtr file = detail::OpenTrackFile(track->path);
  if (!file || !detail::LayOutTrackFile(file.get(), kind, layout)) {
    if (sink != nullptr) sink->Post(kNotifyTrackFileUnopenable, 0, track->path);
    return nullptr;
  }
  return file;
}

}  // namespace

int32_t WriteTrackSAO(CBurnerMtCdr* writer, const TrackRecord* track, IBurnNotifySink* sink) {
  if (writer == nullptr || track == nullptr || track->path == nullptr) return kTrackFailed;
  if (sink != nullptr) sink->Send(kNotifyTrackStarts, track->number, track->displayText);
  const int32_t silence = track->pregap + (track->number == 1 ? 150 : 0);
  if (!WriteSilence(writer, silence)) return kTrackFailed;

  TrackFileKind kind = detail::KindOfExtension(detail::ExtensionOf(track->path));
  if (kind == TrackFileKind::kUnknown || kind == TrackFileKind::kIso) kind = TrackFileKind::kRaw;
  TrackFileLayout layout;
  detail::FilePtr file = OpenLaidOut(track, kind, &layout, sink);
  if (!file) return kTrackFileError;
  if (layout.dataBytes == 0) return kTrackFailed;
  // The cue sheet promised `length` sectors; a file that changed since it was
  // counted would leave the session short or overlong.
  if (detail::SectorsOf(layout) != track->length) {
    if (sink != nullptr) sink->Post(kNotifyTrackFileUnopenable, kTrackFileChangedSize, track->path);
    return kTrackFileError;
  }
  StreamPlan plan;
  plan.form = layout.payload == 2324 ? UnitForm::kSubheaderForm2 : UnitForm::kRaw;
  plan.blockBytes = 2352;
  return StreamTrackData(writer, file.get(), layout, plan, track, sink);
}

int32_t WriteTrackTAO(CBurnerMtCdr* writer, const TrackRecord* track, int32_t testWrite,
                      int32_t sessionFormat, int32_t bufe, int32_t multiSession,
                      IBurnNotifySink* sink) {
  if (writer == nullptr || track == nullptr || track->path == nullptr) return kTrackFailed;
  if (sink != nullptr) sink->Send(kNotifyTrackStarts, track->number, track->displayText);
  const TrackFileKind kind = detail::KindOfExtension(detail::ExtensionOf(track->path));
  StreamPlan plan;
  uint8_t blockType = 0;
  switch (kind) {
    case TrackFileKind::kDat:
      plan = {UnitForm::kMode2FromRaw, 2332};
      blockType = 13;
      break;
    case TrackFileKind::kWav:
      plan = {UnitForm::kRaw, 2352};
      blockType = 0;
      break;
    case TrackFileKind::kMpeg:
      plan = {UnitForm::kSubheaderForm2, 2332};
      blockType = 13;
      break;
    case TrackFileKind::kIso:
      plan = {UnitForm::kSubheaderForm1, 2056};
      blockType = 11;
      break;
    default:
      return kTrackFailed;  // not a kind track-at-once writes
  }
  ICdRecorder* recorder = writer->recorder();
  const uint8_t writeType = 1;
  const auto format = static_cast<uint8_t>(sessionFormat);
  if (recorder == nullptr ||
      recorder->SetWriteParams(testWrite, &writeType, multiSession, &format, &track->trackMode,
                               &blockType, nullptr, bufe) != S_OK) {
    if (sink != nullptr) sink->Post(kNotifyWriteParamsRejected, 0, nullptr);
    return kTrackWriteParamsRejected;
  }
  if (!writer->IsOpen()) return kTrackWriterNotOpen;
  writer->SetTrack(track->start, static_cast<int32_t>(plan.blockBytes));

  TrackFileLayout layout;
  detail::FilePtr file = OpenLaidOut(track, kind, &layout, sink);
  if (!file) return kTrackFileError;  // never a track of zeros in its place
  const int32_t streamed = StreamTrackData(writer, file.get(), layout, plan, track, sink);
  if (streamed != kTrackWritten) return streamed;
  const bool flushed = writer->Flush() != 0;
  const bool closed = recorder->CloseTrack(track->number) == S_OK;
  return flushed && closed ? kTrackWritten : kTrackFailed;
}

}  // namespace tonecast::burnkit
