/*
 * Test doubles for the burner: a notification sink, a recorder that keeps its writes, and WAV
 * building. RecordingSink logs every notification, whether sent or posted. It answers sent ones
 * from per-code reply queues, and answers chunk questions with a cancel rule. WriteRecorder keeps
 * each WRITE's address, length and bytes, while almost every other operation reports success or
 * fixed values. Both classes take a mutex around their state, so a test can read it while another
 * thread calls in. TestPcm and WavBytes produce PCM and RIFF files whose exact bytes the tests
 * compare against what was written.
 */
#pragma once
// Helpers for the writer and session tests: a notification sink that records what
// it receives and answers from a script, a recorder that only records WRITEs, and
// WAV files of known PCM.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burnkit/BurnNotify.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::burnkit::testing {

struct Notice {
  int32_t code;
  int64_t value;
  std::string text;
  // True when the notice came through Send and expected a reply, and false when it was posted.
  bool sent;
};

class RecordingSink final : public IBurnNotifySink {
 public:
  // Replies to sent notifications by code; codes not listed answer `defaultReply`.
  std::map<int32_t, std::vector<int32_t>> replies;
  int32_t defaultReply = 1;
  // Cancels (replies 1 to notification 0) once this many chunks were asked about.
  int32_t cancelAfterChunks = -1;

  // With cancelAfterChunks at 2, the first two chunk questions answer 0 and the third answers 1;
  // -1 never cancels. Chunk questions never use the reply queues.
  int32_t Send(int32_t code, int64_t value, const char* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null text is stored as an empty string.
    notices_.push_back({code, value, text != nullptr ? text : "", true});
    if (code == kNotifyMayContinue) {
      ++chunksAsked_;
      return cancelAfterChunks >= 0 && chunksAsked_ > cancelAfterChunks ? 1 : 0;
    }
    auto it = replies.find(code);
    // Each queued reply is used once, in order; when a queue runs out, its code falls back to
    // defaultReply.
    if (it != replies.end() && !it->second.empty()) {
      const int32_t reply = it->second.front();
      it->second.erase(it->second.begin());
      return reply;
    }
    return defaultReply;
  }
  void Post(int32_t code, int64_t value, const char* text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back({code, value, text != nullptr ? text : "", false});
  }

  std::vector<Notice> Notices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }
  // The codes in order, leaving out the frequent 0 and 4.
  std::vector<int32_t> Milestones() const {
    std::vector<int32_t> codes;
    for (const Notice& n : Notices()) {
      if (n.code != kNotifyMayContinue && n.code != kNotifySectorsWritten) codes.push_back(n.code);
    }
    return codes;
  }
  int Count(int32_t code) const {
    int count = 0;
    for (const Notice& n : Notices()) count += n.code == code ? 1 : 0;
    return count;
  }
  // The copy is made under the lock. The pointer refers to last_, so the next call to Last
  // overwrites what it points to.
  const Notice* Last(int32_t code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = notices_.rbegin(); it != notices_.rend(); ++it) {
      if (it->code == code) {
        last_ = *it;
        return &last_;
      }
    }
    return nullptr;
  }

 private:
  mutable std::mutex mutex_;  // guards notices_, chunksAsked_ and last_
  std::vector<Notice> notices_;
  int32_t chunksAsked_ = 0;
  mutable Notice last_{};
};

// A recorder that keeps what is written, by address; every other operation succeeds.
class WriteRecorder final : public ICdRecorder {
 public:
  struct WriteCall {
    int32_t lba;
    int32_t blocks;
    int32_t length;
  };
  // A failed WRITE is still logged in calls_, but its bytes are not kept and the expected next
  // address does not move.
  int32_t failAtLba = INT32_MIN;           // a WRITE covering it fails
  std::chrono::microseconds delay{0};      // per WRITE, to let the ring fill
  bool keepData = true;

  // The constructor and destructor are private, so recorders live on the heap: Create makes them
  // and Release frees them.
  static WriteRecorder* Create() { return new WriteRecorder(); }
  void Release() override { delete this; }

  int32_t Write(uint8_t* data, int32_t len, int32_t lba, int32_t blocks, int32_t) override {
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({lba, blocks, len});
    if (failAtLba >= lba && failAtLba < lba + blocks) return E_FAIL;
    if (keepData) {
      // The first stored WRITE is never counted as a gap; after it, any WRITE that does not start
      // where the previous one ended sets gaps_.
      if (!bytes_.empty() && lba != expectedNext_) gaps_ = true;
      bytes_.insert(bytes_.end(), data, data + len);
    }
    // This is updated even when keepData is false, so the gap check stays in step once bytes are
    // kept again.
    expectedNext_ = lba + blocks;
    return S_OK;
  }
  std::vector<WriteCall> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<uint8_t> Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  bool HadGaps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return gaps_;
  }
  int32_t syncs() const { return syncs_.load(); }
  int32_t closedTrack() const { return closedTrack_.load(); }

  int32_t Attach(CBurnerScsi*, const uint8_t*, int32_t) override { return S_OK; }
  CBurnerScsi* scsi = nullptr;  // what GetScsi hands out (null: it fails)
  int32_t GetScsi(CBurnerScsi** out) override {
    *out = scsi;
    return scsi != nullptr ? S_OK : E_FAIL;
  }
  int32_t LoadTray() override { return S_OK; }
  int32_t Eject() override { return S_OK; }
  int32_t GetMaxSpeeds(int32_t*, int32_t*) override { return S_OK; }
  int32_t SetSpeeds(int32_t*, int32_t*) override { return S_OK; }
  int32_t GetDiscState(int32_t* status, int32_t* capacity) override {
    *status = 0;
    *capacity = 359849;
    return S_OK;
  }
  int32_t SetWriteParams(int32_t, const uint8_t*, int32_t, const uint8_t*, const uint8_t*,
                         const uint8_t*, const int32_t*, int32_t) override {
    return S_OK;
  }
  int32_t GetNextWritableAddress(int32_t, int32_t* address, int32_t) override {
    *address = 0;
    return S_OK;
  }
  int32_t Erase(int32_t, int32_t, int32_t) override { return 1; }
  int32_t SyncCache() override {
    ++syncs_;
    return S_OK;
  }
  int32_t CloseSession() override { return S_OK; }
  int32_t ReleaseUnit() override { return S_OK; }
  int32_t GetDiscInformation(DiscInformation*) override { return E_FAIL; }
  int32_t ReadCd(uint8_t*, int32_t, int32_t, int32_t, uint8_t) override { return E_FAIL; }
  int32_t GetBufferCapacity(int32_t*, int32_t*) override { return E_FAIL; }
  int32_t IsErasable() override { return 0; }
  int32_t CloseTrack(int32_t track) override {
    closedTrack_ = track;
    return S_OK;
  }
  int32_t GetCurrentProfile(int32_t*) override { return E_FAIL; }
  int32_t GetTocSummary(int32_t, int32_t*, int32_t*, int32_t*, int32_t*) override { return 0; }
  void GetLastErrorInfo(uint8_t*, uint8_t*, uint8_t*) override {}
  int32_t GetUnitState() override { return kUnitReady; }
  int32_t WaitReady(int32_t) override { return S_OK; }
  int32_t ReserveTrack(int32_t) override { return S_OK; }
  int32_t DoOpc() override { return S_OK; }
  char GetDriveLetter() override { return 'X'; }
  int32_t HasNewMedia() override { return 0; }
  int32_t Lock() override { return 1; }
  int32_t GetCapacity(int32_t*) override { return 0; }
  int32_t IsDiscPresent() override { return 1; }
  int32_t IsChangerBusy() override { return 0; }
  int32_t Unlock() override { return S_OK; }
  int32_t GetFirstTrackType(int32_t) override { return kTrackUnknown; }
  int32_t Stop() override { return S_OK; }
  int32_t Start() override { return S_OK; }
  void CancelWrite() override {}
  void ResetWriteCancel() override {}

 private:
  WriteRecorder() = default;
  ~WriteRecorder() override = default;
  mutable std::mutex mutex_;  // guards calls_, bytes_, expectedNext_, gaps_
  std::vector<WriteCall> calls_;
  std::vector<uint8_t> bytes_;
  int32_t expectedNext_ = 0;
  bool gaps_ = false;
  std::atomic<int32_t> syncs_{0};
  std::atomic<int32_t> closedTrack_{0};
};

struct WriteRecorderHandle {
  // The handle owns the recorder and releases it at the end of its scope; -> reaches its members.
  WriteRecorder* recorder = WriteRecorder::Create();
  ~WriteRecorderHandle() { recorder->Release(); }
  WriteRecorder* operator->() const { return recorder; }
};

// Interleaved 16-bit stereo PCM whose samples depend on their position.
inline std::vector<uint8_t> TestPcm(size_t bytes, uint32_t seed = 1) {
  std::vector<uint8_t> pcm(bytes);
  // The seed is scrambled by multiplication, and each byte is the top 8 bits of the next linear
  // congruential state. The same seed gives the same bytes, and a shorter buffer is a prefix of a
  // longer one.
  uint32_t x = seed * 2654435761u;
  for (size_t i = 0; i < bytes; ++i) {
    x = x * 1664525u + 1013904223u;
    pcm[i] = static_cast<uint8_t>(x >> 24);
  }
  return pcm;
}

enum class WavLayout {
  kFact58,       // RIFF, "fmt " of 18 bytes, "fact", "data": audio starts at byte 58
  kCanonical44,  // RIFF, "fmt " of 16 bytes, "data": audio at byte 44
  kListAfterData // canonical, then a LIST chunk after the audio
};

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  // Lowest byte first, so PutLe(s, 0x1234, 2) appends 34 12.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string WavBytes(const std::vector<uint8_t>& pcm, WavLayout layout,
                            uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
  std::string fmt;
  PutLe(fmt, 1, 2);
  PutLe(fmt, channels, 2);
  PutLe(fmt, rate, 4);
  // The byte rate for the defaults is 44100 * 2 * 16 / 8 = 176400, with a block align of 4.
  PutLe(fmt, rate * channels * bits / 8, 4);
  PutLe(fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  PutLe(fmt, bits, 2);
  // The extra 2 bytes make "fmt " 18 bytes long. With the 12-byte fact chunk, the header is 12 +
  // 26 + 12 + 8 = 58 bytes, against 12 + 24 + 8 = 44 for the canonical layout.
  if (layout == WavLayout::kFact58) PutLe(fmt, 0, 2);  // cbSize
  std::string body = "WAVE";
  body += "fmt ";
  PutLe(body, static_cast<uint32_t>(fmt.size()), 4);
  body += fmt;
  if (layout == WavLayout::kFact58) {
    body += "fact";
    PutLe(body, 4, 4);
    // The sample count assumes 4-byte frames, whatever `channels` is.
    PutLe(body, static_cast<uint32_t>(pcm.size() / 4), 4);
  }
  body += "data";
  PutLe(body, static_cast<uint32_t>(pcm.size()), 4);
  body.append(pcm.begin(), pcm.end());
  // RIFF chunks are word-aligned, so odd-length audio gets a pad byte, while the data size field
  // keeps the unpadded length.
  if (pcm.size() % 2 != 0) body.push_back('\0');
  if (layout == WavLayout::kListAfterData) {
    body += "LIST";
    // 12 is the length of "INFOjunkjunk".
    PutLe(body, 12, 4);
    body += "INFOjunkjunk";
  }
  std::string riff = "RIFF";
  // The RIFF size counts everything after its own field, "WAVE" included.
  PutLe(riff, static_cast<uint32_t>(body.size()), 4);
  return riff + body;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tonecast::burnkit::testing
