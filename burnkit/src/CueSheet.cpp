// The cue sheet of a session-at-once burn (MMC SEND CUE SHEET: 8-byte entries of
// CTL/ADR, TNO, INDEX, DATA FORM, SCMS, M, S, F).
#include <vector>

#include "burnkit/AudioTrack.h"
#include "burnkit/ByteOrder.h"

namespace tonecast::burnkit {
namespace {

// DATA FORM of the main data for a mode page 05h data block type.
uint8_t DataFormOf(uint8_t blockType) {
  // Block types not listed here, including the 0 that audio tracks carry, give DATA FORM 0x00;
  // types 1 to 5 never get here because the caller rejects them first.
  switch (blockType) {
    case 6: return 0x11;
    case 8: return 0x10;
    case 9:
    case 10: return 0x31;
    case 11:
    case 12:
    case 13: return 0x21;
    default: return 0x00;
  }
}

// Each entry is 8 bytes with the SCMS byte always 0; the address is given as an LBA and turned
// into the M, S and F bytes by LbaToMsf.
void AppendEntry(std::vector<uint8_t>& sheet, uint8_t ctlAdr, uint8_t track, uint8_t index,
                 uint8_t form, int32_t lba) {
  uint8_t msf[3] = {};
  LbaToMsf(lba, msf);
  sheet.insert(sheet.end(), {ctlAdr, track, index, form, 0, msf[0], msf[1], msf[2]});
}

}  // namespace

// Builds the whole sheet: a lead-in entry, then for each track its optional ISRC entries and its
// index 0 and index 1 entries, then the lead-out. Returns 1 only if the drive accepts the sheet,
// and 0 for any refused input or failed send.
int32_t SendCUESheetWithLeadIn(ICdRecorder* recorder, int32_t count, const TrackRecord* tracks,
                               uint8_t leadInDataForm) {
  if (recorder == nullptr || tracks == nullptr || count <= 0 || count > 99) return 0;
  std::vector<uint8_t> sheet;
  // Track mode goes in the high nibble and ADR 1 in the low one, so trackMode 4 gives 0x41 and
  // trackMode 0 gives 0x01.
  const auto ctlAdr = [](const TrackRecord& t) { return static_cast<uint8_t>(t.trackMode << 4 | 1); };
  // The lead-in takes the first track's CTL/ADR and the caller's data form, so 0x41 here marks R-W
  // data from the host in the lead-in.
  AppendEntry(sheet, ctlAdr(tracks[0]), 0, 0, leadInDataForm, -150);
  for (int32_t i = 0; i < count; ++i) {
    const TrackRecord& track = tracks[i];
    // A track with block type 1 to 5 makes the whole sheet fail, and nothing is sent.
    if (track.dataBlockType >= 1 && track.dataBlockType <= 5) return 0;
    const uint8_t form = DataFormOf(track.dataBlockType);
    // Only audio tracks carry an ISRC: two 8-byte entries, each holding 0x03, the track number and
    // six of the twelve characters.
    if (track.trackMode == 0 && track.isrc != nullptr) {
      for (int half = 0; half < 2; ++half) {
        sheet.insert(sheet.end(), {0x03, track.number});
        for (int c = 0; c < 6; ++c) {
          const char ch = track.isrc[half * 6 + c];
          if (ch == '\0') return 0;  // an ISRC is 12 characters
          sheet.push_back(static_cast<uint8_t>(ch));
        }
      }
    }
    // After the first track, index 1 moves later by pregapInOwnData; for example, start 1000 with
    // pregapInOwnData 75 gives 1075.
    const int32_t index1 = track.start + (i == 0 ? 0 : track.pregapInOwnData);
    if (i == 0) {
      // The first track's index 0 lies 150 sectors before its start, so start 0 gives -150.
      AppendEntry(sheet, ctlAdr(track), track.number, 0, form, track.start - 150);
    } else if (const int32_t index0 = track.start - track.pregap - track.pregapInPreviousData;
               index0 < index1) {
      // Index 0 is sent only if it falls before index 1; for example, start 1000, pregap 150 and
      // pregapInPreviousData 0 give 850, which is before 1075. With no gap at all the two would be
      // equal, and the entry is left out.
      AppendEntry(sheet, ctlAdr(track), track.number, 0, form, index0);
    }
    AppendEntry(sheet, ctlAdr(track), track.number, 1, form, index1);
  }
  const TrackRecord& last = tracks[count - 1];
  // The lead-out starts right after the last track's sectors; start 1000 with length 3000 puts it
  // at 4000.
  AppendEntry(sheet, ctlAdr(last), 0xAA, 1, 0x01, last.start + last.length);

  CBurnerScsi* scsi = nullptr;
  if (recorder->GetScsi(&scsi) != S_OK || scsi == nullptr) return 0;
  return scsi->SendCUESheet(sheet.data(), static_cast<int32_t>(sheet.size())) == S_OK ? 1 : 0;
}

int32_t SendCUESheet(ICdRecorder* recorder, int32_t count, const TrackRecord* tracks) {
  return SendCUESheetWithLeadIn(recorder, count, tracks, 0x01);
}

}  // namespace tonecast::burnkit
