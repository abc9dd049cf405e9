#pragma once
// CBurnerMtCdr: the buffered writer. The burn thread queues sectors into a ring of
// 256 chunks of 22 sectors; a writer thread of its own issues the WRITE commands,
// so that a stall in reading the track files does not let the drive's buffer run dry.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "burnkit/BurnkitApi.h"
#include "burnkit/BurnNotify.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::burnkit {

class BURNKIT_API CBurnerMtCdr {
 public:
  static constexpr int32_t kSectorsPerChunk = 22;
  static constexpr int32_t kChunks = 256;
  static constexpr int32_t kMaxBlockSize = 2352;
  static constexpr int32_t kWaitMs = 300000;

  CBurnerMtCdr();
  ~CBurnerMtCdr();
  CBurnerMtCdr(const CBurnerMtCdr&) = delete;
  CBurnerMtCdr& operator=(const CBurnerMtCdr&) = delete;

  // 1 on success (or when already open), 0 on failure.
  int32_t Open(ICdRecorder* recorder, int32_t startLba, int32_t blockSize, IBurnNotifySink* sink);
  // Call only with nothing queued (after Open or a Flush). 0 when not open.
  int32_t SetTrack(int32_t startLba, int32_t blockSize);
  // Queues bytes (at most one chunk per call). 1 or 0.
  int32_t Write(const void* data, uint32_t length);
  // Writes everything queued, a final partial sector as a whole zero-padded sector,
  // and waits for it. Nonzero on success.
  int32_t Flush();
  int32_t FlushAndSync();
  int32_t FlushAndCloseTrack(int32_t track);
  // Ends the writer thread (after the queued chunks it was told about). 1 or 0.
  int32_t Shutdown();
  // Stops the writer thread without writing what is queued.
  void Cancel();

  ICdRecorder* recorder() const { return recorder_; }
  IBurnNotifySink* sink() const { return sink_; }
  bool IsOpen() const;
  bool IsStopped() const;
  bool HasFailed() const;
  // Bytes accepted since the last Open or SetTrack.
  uint64_t TotalBytes() const;
  // The address the writer thread writes next (after a Flush: the end of the data).
  int32_t NextLba() const;

 private:
  void WriterLoop();
  void FlushRing(std::unique_lock<std::mutex>& lock);
  bool WriteSectors(const uint8_t* data, int32_t blocks, std::unique_lock<std::mutex>& lock);
  void EndWriter(std::unique_lock<std::mutex>& lock);
  size_t ChunkBytes() const { return static_cast<size_t>(blockSize_) * kSectorsPerChunk; }
  size_t RingBytes() const { return ChunkBytes() * kChunks; }

  // Set by Open before the thread starts, read-only while it runs.
  ICdRecorder* recorder_ = nullptr;
  IBurnNotifySink* sink_ = nullptr;
  std::unique_ptr<uint8_t[]> ring_;

  // ringLock_ guards every field below. The ring's bytes themselves are handed
  // between the threads by the two counts: the producer fills only chunks it has
  // taken a free count for (and its current partial chunk), the writer reads only
  // chunks counted as filled.
  mutable std::mutex ringLock_;
  std::condition_variable chunkFilled_;  // filledChunks_ rose, or stop/flush
  std::condition_variable chunkFreed_;   // freeChunks_ rose, or the writer ended
  std::condition_variable drainedCv_;    // drained_ set, or the writer ended
  int32_t filledChunks_ = 0;  // chunks ready to write (0..256)
  int32_t freeChunks_ = kChunks - 1;  // chunks the producer may still complete
  bool open_ = false;
  bool stop_ = false;
  bool ending_ = false;  // Shutdown: write the filled chunks, then end
  bool failed_ = false;
  bool flushRequested_ = false;
  bool drained_ = false;
  bool writerEnded_ = true;
  int32_t blockSize_ = kMaxBlockSize;
  size_t fillPos_ = 0;
  int32_t slot_ = 0;
  int32_t nextLba_ = 0;
  uint64_t total_ = 0;

  std::thread thread_;
};

}  // namespace tonecast::burnkit
