// CD-TEXT into the lead-in of a session-at-once burn: the host sends 96 bytes of
// R-W subchannel per lead-in sector (cue sheet lead-in DATA FORM 0x41, MMC), from
// the lead-in start the disc reports up to the first track's pregap at LBA -150.
#include <algorithm>
#include <vector>

#include "burnkit/ByteOrder.h"
#include "burnkit/CdText.h"
#include "burnkit/MtCdr.h"

namespace tonecast::burnkit {
namespace {

constexpr int32_t kSectorsPerWrite = 539;  // 51,744 bytes a command
constexpr int32_t kFirstPregap = -150;

}  // namespace

uint32_t WriteCdTextLeadIn(CBurnerMtCdr* writer, CdTextEncoder* encoder) {
  if (writer == nullptr || encoder == nullptr || writer->recorder() == nullptr) return 1;
  ICdRecorder* recorder = writer->recorder();
  DiscInformation info{};
  if (recorder->GetDiscInformation(&info) != S_OK || info.length < 20) return 0xFFFFFFFFu;
  int32_t status = 0;
  int32_t capacity = 0;
  if (recorder->GetDiscState(&status, &capacity) != S_OK) return 0xFFFFFFFFu;
  // READ DISC INFORMATION bytes 17-19: start of the last session's lead-in (MSF).
  const int32_t leadInStart = MsfToLba(info.data[17], info.data[18], info.data[19], 0);
  const int32_t sectors = kFirstPregap - leadInStart;
  if (sectors <= 0) return 1;
  if (encoder->UnitCount() == 0 && encoder->Encode() != 0) return 1;
  const std::vector<uint8_t>& units = encoder->Units();
  const int32_t unitCount = encoder->UnitCount();
  if (unitCount == 0) return 1;

  std::vector<uint8_t> buffer(static_cast<size_t>(kSectorsPerWrite) * kCdTextUnitBytes);
  int32_t unit = 0;
  for (int32_t done = 0; done < sectors;) {
    const int32_t blocks = std::min(kSectorsPerWrite, sectors - done);
    for (int32_t i = 0; i < blocks; ++i) {
      std::copy_n(units.begin() + static_cast<ptrdiff_t>(unit) * kCdTextUnitBytes, kCdTextUnitBytes,
                  buffer.begin() + static_cast<ptrdiff_t>(i) * kCdTextUnitBytes);
      unit = (unit + 1) % unitCount;
    }
    if (recorder->Write(buffer.data(), blocks * kCdTextUnitBytes, leadInStart + done, blocks, 0) !=
        S_OK) {
      return 1;
    }
    done += blocks;
  }
  return 0;
}

}  // namespace tonecast::burnkit
