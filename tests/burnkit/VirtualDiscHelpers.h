/*
 * Sets up one image-backed recorder and drives it through ICdRecorder calls the way a burn would.
 * A test creates a TempFolder, then a RecorderHandle whose spec names an image file inside that
 * folder. SetSao or SetTao chooses the write mode. For session-at-once, BuildCueSheet's list goes
 * to SendCUESheet before any sector is written, and WriteRange then writes addresses in pieces of
 * 22 sectors. BurnAudioSao performs that whole sequence for audio, finishing with SyncCache.
 */
#pragma once
// Helpers for driving the virtual recorder through ICdRecorder: a temporary
// folder, opening an image recorder, cue sheets and sector patterns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "burnkit/ByteOrder.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::burnkit::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "burnkit-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, giving each folder a unique name.
    path_ = ::mkdtemp(pattern.data());
  }
  // Deletes the folder and every image written into it.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // Only builds the path; it creates no file.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The one recorder found when only this image recorder is present.
struct RecorderHandle {
  ICdRecorder* recorder = nullptr;
  explicit RecorderHandle(const std::string& spec) {
    // With the system drive scan off and earlier image recorders removed, the scan below can only
    // find this one.
    SetSystemDriveScan(0);
    RemoveImageRecorders();
    ImageRecorderRefusal refusal;
    EXPECT_EQ(AddImageRecorder(spec.c_str(), &refusal), S_OK) << refusal.subject;
    RecorderArray_t array{};
    EXPECT_EQ(RetryRecorder(&array), 1);
    // recorder stays null unless exactly one recorder was found, so tests check for null before
    // using it.
    if (array.count == 1) recorder = array.recorders[0];
  }
  ~RecorderHandle() {
    if (recorder != nullptr) recorder->Release();
    // Unregistering here lets the next handle start with no image recorders.
    RemoveImageRecorders();
  }
  ICdRecorder* operator->() const { return recorder; }
  CBurnerScsi* scsi() const {
    CBurnerScsi* out = nullptr;
    recorder->GetScsi(&out);
    return out;
  }
  void ExpectSense(uint8_t key, uint8_t asc, uint8_t ascq) const {
    uint8_t k = 0, a = 0, q = 0;
    recorder->GetLastErrorInfo(&k, &a, &q);
    // Only the low nibble of the key is compared; the upper bits of fixed-format sense byte 2 are
    // flags.
    EXPECT_EQ(k & 0x0F, key);
    EXPECT_EQ(a, asc);
    EXPECT_EQ(q, ascq);
  }
};

struct CueTrack {
  uint8_t control;   // 0 audio, 4 data
  uint8_t dataForm;  // 0x00 audio, 0x10 Mode 1 (2048)
  int32_t pregap;    // sectors of INDEX 00 before start (first track: 150)
  // Address of INDEX 01. The INDEX 00 entry sits pregap sectors earlier, and the last track's
  // start plus its length gives the lead-out.
  int32_t start;
  int32_t length;
  std::string isrc;
};

inline void AppendEntry(std::vector<uint8_t>& cue, uint8_t ctlAdr, uint8_t tno, uint8_t index,
                        uint8_t form, int32_t lba) {
  uint8_t msf[3] = {};
  LbaToMsf(lba, msf);
  // An 8-byte cue entry: control/ADR, track number, index, data form, a zero byte and the address
  // as MSF.
  cue.insert(cue.end(), {ctlAdr, tno, index, form, 0, msf[0], msf[1], msf[2]});
}

// An MMC SEND CUE SHEET parameter list for the tracks (numbered from 1).
inline std::vector<uint8_t> BuildCueSheet(const std::vector<CueTrack>& tracks,
                                          uint8_t leadInForm = 0x01) {
  std::vector<uint8_t> cue;
  // The lead-in entry is track 0 at -150 and uses the first track's control.
  AppendEntry(cue, static_cast<uint8_t>(tracks.front().control << 4 | 1), 0, 0, leadInForm, -150);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const CueTrack& t = tracks[i];
    const auto number = static_cast<uint8_t>(i + 1);
    // The ISRC goes out as two entries of 6 characters each, so it must have 12 characters for
    // both entries to be 8 bytes.
    if (!t.isrc.empty()) {
      cue.insert(cue.end(), {0x03, number});
      cue.insert(cue.end(), t.isrc.begin(), t.isrc.begin() + 6);
      cue.insert(cue.end(), {0x03, number});
      cue.insert(cue.end(), t.isrc.begin() + 6, t.isrc.end());
    }
    const auto ctlAdr = static_cast<uint8_t>(t.control << 4 | 1);
    // A pregap of 0 adds no INDEX 00 entry; the track then has only INDEX 01.
    if (t.pregap > 0) AppendEntry(cue, ctlAdr, number, 0, t.dataForm, t.start - t.pregap);
    AppendEntry(cue, ctlAdr, number, 1, t.dataForm, t.start);
  }
  const CueTrack& last = tracks.back();
  // Track 0xAA marks the lead-out. For the tracks of the mixed test it lands at 825 + 180 = 1005.
  AppendEntry(cue, static_cast<uint8_t>(last.control << 4 | 1), 0xAA, 1, 0x01,
              last.start + last.length);
  return cue;
}

// Recognisable audio: every byte depends on its address.
inline std::vector<uint8_t> PatternSectors(int32_t lba, int32_t count, int32_t size = 2352) {
  std::vector<uint8_t> data(static_cast<size_t>(count) * static_cast<size_t>(size));
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t sector = i / static_cast<size_t>(size);
    // Each byte is (sector address × 7 + offset within the sector), cut to 8 bits. For address 10,
    // byte 3 of the first sector is 73.
    data[i] = static_cast<uint8_t>((lba + static_cast<int32_t>(sector)) * 7 + i % static_cast<size_t>(size));
  }
  return data;
}

// Writes sectors [from, to) in pieces of up to 22, each sector from `make`.
template <typename Make>
int32_t WriteRange(ICdRecorder* recorder, int32_t from, int32_t to, int32_t size, Make make) {
  // From 0 to 100 this writes four pieces of 22 sectors and one of 12. It returns the first result
  // that is not S_OK.
  for (int32_t lba = from; lba < to; lba += 22) {
    const int32_t blocks = std::min(22, to - lba);
    std::vector<uint8_t> data = make(lba, blocks);
    // make must return exactly blocks × size bytes. A mismatch is reported, but the data is still
    // written.
    EXPECT_EQ(data.size(), static_cast<size_t>(blocks) * static_cast<size_t>(size));
    const int32_t result = recorder->Write(data.data(), static_cast<int32_t>(data.size()), lba, blocks, 0);
    if (result != S_OK) return result;
  }
  return S_OK;
}

inline int32_t SetSao(ICdRecorder* recorder, uint8_t trackMode, uint8_t blockType) {
  // In the MMC write parameters, write type 2 is session-at-once; SetTao uses 1 for track-at-once.
  const uint8_t writeType = 2;
  const uint8_t sessionFormat = 0;
  return recorder->SetWriteParams(0, &writeType, 0, &sessionFormat, &trackMode, &blockType,
                                  nullptr, 1);
}

inline int32_t SetTao(ICdRecorder* recorder, uint8_t trackMode, uint8_t blockType,
                      int32_t multiSession = 0) {
  const uint8_t writeType = 1;
  const uint8_t sessionFormat = 0;
  return recorder->SetWriteParams(0, &writeType, multiSession, &sessionFormat, &trackMode,
                                  &blockType, nullptr, 1);
}

// Burns an audio disc session-at-once: pattern audio, silent pregaps.
inline int32_t BurnAudioSao(ICdRecorder* recorder, const std::vector<CueTrack>& tracks) {
  if (SetSao(recorder, 0, 0) != S_OK) return E_FAIL;
  std::vector<uint8_t> cue = BuildCueSheet(tracks);
  CBurnerScsi* scsi = nullptr;
  recorder->GetScsi(&scsi);
  if (scsi->SendCUESheet(cue.data(), static_cast<int32_t>(cue.size())) != S_OK) return E_FAIL;
  // Tracks are written in address order, each one's silent pregap first and then its pattern body,
  // so the tracks must follow one another without holes.
  for (const CueTrack& track : tracks) {
    const int32_t result = WriteRange(recorder, track.start - track.pregap, track.start, 2352,
                                      [](int32_t, int32_t n) {
                                        return std::vector<uint8_t>(static_cast<size_t>(n) * 2352, 0);
                                      });
    if (result != S_OK) return result;
    const int32_t body = WriteRange(recorder, track.start, track.start + track.length, 2352,
                                    [](int32_t lba, int32_t n) { return PatternSectors(lba, n); });
    if (body != S_OK) return body;
  }
  // The cache sync's result becomes the burn's result.
  return recorder->SyncCache();
}

inline std::string ReadText(const std::string& path) {
  // Binary mode keeps the bytes exactly as they are in the file.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tonecast::burnkit::testing
