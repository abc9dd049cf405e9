/*
 * Streams sector data to a recorder through a ring of kChunks chunks. Write copies caller bytes
 * into the ring, and the writer thread started by Open sends each completed chunk to the recorder
 * as kSectorsPerChunk sectors at nextLba_. One mutex, ringLock_, guards every shared counter:
 * chunkFilled_ wakes the writer, chunkFreed_ wakes a producer waiting for space, and drainedCv_
 * wakes Flush and Shutdown. Calls go Open, then Write (with Flush and SetTrack between tracks),
 * then Shutdown. Cancel or a failed device write stops the writer early. Device I/O and sink
 * notifications always run with the lock released.
 */
#include "burnkit/MtCdr.h"

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>

namespace tonecast::burnkit {
namespace {

// Both helpers skip the call when Open was given no sink.
void PostTo(IBurnNotifySink* sink, int32_t code, int64_t value) {
  if (sink != nullptr) sink->Post(code, value, nullptr);
}

void SendTo(IBurnNotifySink* sink, int32_t code, int64_t value) {
  if (sink != nullptr) sink->Send(code, value, nullptr);
}

// The writer thread runs above normal priority when the system allows it; without
// the privilege (EPERM) it simply runs at the normal one.
void RaiseWriterPriority() {
  // setpriority with a kernel thread id changes only this thread on Linux, not the whole process.
  const auto tid = static_cast<id_t>(::gettid());
  (void)::setpriority(PRIO_PROCESS, tid, -5);
}

}  // namespace

CBurnerMtCdr::CBurnerMtCdr() = default;

// Sets stop_ under the lock so the writer's wait sees it. It then cancels the recorder's write, so
// a device write that is still retrying returns. Only after that does it join; joining first could
// wait on that write.
CBurnerMtCdr::~CBurnerMtCdr() {
  {
    std::lock_guard<std::mutex> lock(ringLock_);
    stop_ = true;
  }
  chunkFilled_.notify_all();
  if (recorder_ != nullptr && thread_.joinable()) recorder_->CancelWrite();
  if (thread_.joinable()) thread_.join();
}

int32_t CBurnerMtCdr::Open(ICdRecorder* recorder, int32_t startLba, int32_t blockSize,
                           IBurnNotifySink* sink) {
  std::unique_lock<std::mutex> lock(ringLock_);
  // A second Open while already open changes nothing and still reports success.
  if (open_) return 1;
  if (recorder == nullptr || blockSize <= 0 || blockSize > kMaxBlockSize) return 0;
  // The lock is released around the join because the writer must take ringLock_ to see stop_ and
  // run EndWriter.
  if (thread_.joinable()) {
    // A writer that was stopped but not shut down: collect it before starting anew.
    stop_ = true;
    lock.unlock();
    chunkFilled_.notify_all();
    thread_.join();
    lock.lock();
  }
  // The ring is sized for kMaxBlockSize once and kept across sessions. SetTrack can therefore
  // raise the block size up to that limit without reallocating.
  if (!ring_) {
    ring_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(kMaxBlockSize) * kSectorsPerChunk * kChunks]);
    if (!ring_) return 0;
  }
  std::memset(ring_.get(), 0, static_cast<size_t>(kMaxBlockSize) * kSectorsPerChunk * kChunks);
  recorder_ = recorder;
  // A new session: the cancel of an earlier one (or of its normal end) no longer holds.
  recorder_->ResetWriteCancel();
  sink_ = sink;
  blockSize_ = blockSize;
  nextLba_ = startLba;
  filledChunks_ = 0;
  // One chunk is the one the producer is filling, so only kChunks - 1 can be claimed.
  freeChunks_ = kChunks - 1;
  fillPos_ = 0;
  slot_ = 0;
  total_ = 0;
  stop_ = ending_ = failed_ = flushRequested_ = drained_ = false;
  writerEnded_ = false;
  try {
    thread_ = std::thread(&CBurnerMtCdr::WriterLoop, this);
  } catch (const std::system_error&) {
    // Marks the writer as ended so nothing waits on a thread that never started; open_ stays
    // false.
    writerEnded_ = true;
    return 0;
  }
  open_ = true;
  return 1;
}

// Starts a new track at startLba by resetting the fill position, slot and byte count. The chunk
// counts are left as they are, which matches the empty ring a Flush leaves behind.
int32_t CBurnerMtCdr::SetTrack(int32_t startLba, int32_t blockSize) {
  std::lock_guard<std::mutex> lock(ringLock_);
  if (!open_ || blockSize <= 0 || blockSize > kMaxBlockSize) return 0;
  nextLba_ = startLba;
  blockSize_ = blockSize;
  total_ = 0;
  fillPos_ = 0;
  slot_ = 0;
  return 1;
}

int32_t CBurnerMtCdr::Write(const void* data, uint32_t length) {
  if (data == nullptr) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::unique_lock<std::mutex> lock(ringLock_);
  if (!open_ || failed_) return 0;
  const size_t chunk = ChunkBytes();
  if (length > chunk) {
    lock.unlock();
    PostTo(sink_, kNotifyWriteTooLarge, 0);
    return 0;
  }
  total_ += length;
  const size_t within = fillPos_ % chunk;
  // Example with 100-byte chunks: fillPos_ 250 gives within 50. A 40-byte write (90 < 100) just
  // appends, while a 70-byte write completes the chunk and needs the next one.
  if (within + length < chunk) {
    const size_t position = fillPos_;
    fillPos_ += length;
    lock.unlock();
    // The producer's partial chunk is never one the writer reads (see ringLock_).
    std::memcpy(ring_.get() + position, bytes, length);
    return 1;
  }
  // Waits at most kWaitMs for the writer to free a chunk; writerEnded_ also ends the wait, so an
  // ended writer cannot hang the producer.
  const bool gotChunk = chunkFreed_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] {
    return freeChunks_ > 0 || writerEnded_;
  });
  if (!gotChunk) {
    lock.unlock();
    SendTo(sink_, kNotifyWriterTimeout, 0);
    return 0;
  }
  if (freeChunks_ == 0) return 0;  // the writer has ended and frees nothing more
  --freeChunks_;
  // Continuing the example: the first 50 bytes finish the chunk at 250..299, fillPos_ moves modulo
  // RingBytes() to 300, and rest is 20, leaving fillPos_ at 320. When within + length equals the
  // chunk, rest is 0 and the new chunk starts empty.
  const size_t first = chunk - within;
  const size_t position = fillPos_;
  fillPos_ = (fillPos_ + first) % RingBytes();
  const size_t restPosition = fillPos_;
  const size_t rest = within + length - chunk;
  fillPos_ += rest;
  lock.unlock();
  std::memcpy(ring_.get() + position, bytes, first);
  std::memcpy(ring_.get() + restPosition, bytes + first, rest);
  // filledChunks_ is raised only after both copies, so the writer never reads a chunk still being
  // filled. failed_ is read now because the writer may have failed meanwhile.
  lock.lock();
  ++filledChunks_;
  const bool ok = !failed_;
  lock.unlock();
  chunkFilled_.notify_one();
  return ok ? 1 : 0;
}

int32_t CBurnerMtCdr::Flush() {
  std::unique_lock<std::mutex> lock(ringLock_);
  // Once stopped, or after the writer has ended, no one would answer a flush request, so none is
  // made.
  if (!open_ || stop_ || writerEnded_) return 0;
  flushRequested_ = true;
  drained_ = false;
  chunkFilled_.notify_one();
  const bool done = drainedCv_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                        [this] { return drained_ || writerEnded_; });
  // A timeout, an ended writer or a failed device write all report 0; drained_ is cleared for the
  // next Flush.
  const bool ok = done && drained_ && !failed_;
  drained_ = false;
  return ok ? 1 : 0;
}

int32_t CBurnerMtCdr::FlushAndSync() {
  // A successful Flush implies Open has set recorder_.
  if (Flush() == 0) return 0;
  return recorder_->SyncCache() == S_OK ? 1 : 0;
}

int32_t CBurnerMtCdr::FlushAndCloseTrack(int32_t track) {
  // After Cancel or a failed write the ring is not flushed, but the track is still closed.
  if (!IsStopped() && Flush() == 0) return 0;
  return recorder_ != nullptr && recorder_->CloseTrack(track) == S_OK ? 1 : 0;
}

// Asks the writer to write every filled chunk and then exit; only a Flush writes the partial
// chunk. On timeout open_ stays true and the thread keeps running.
int32_t CBurnerMtCdr::Shutdown() {
  std::unique_lock<std::mutex> lock(ringLock_);
  if (!open_) return 0;
  ending_ = true;
  chunkFilled_.notify_all();
  const bool ended = drainedCv_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                         [this] { return writerEnded_; });
  if (!ended) {
    lock.unlock();
    PostTo(sink_, kNotifyWriterTimeout, 0);
    return 0;
  }
  open_ = false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  return 1;
}

// Stops the writer without draining, so filled but unwritten chunks are dropped. open_ stays true,
// and Shutdown still collects the thread.
void CBurnerMtCdr::Cancel() {
  {
    std::lock_guard<std::mutex> lock(ringLock_);
    if (!open_) return;
    stop_ = true;
  }
  chunkFilled_.notify_all();
  if (recorder_ != nullptr) recorder_->CancelWrite();
}

bool CBurnerMtCdr::IsOpen() const {
  std::lock_guard<std::mutex> lock(ringLock_);
  return open_;
}

bool CBurnerMtCdr::IsStopped() const {
  std::lock_guard<std::mutex> lock(ringLock_);
  return stop_;
}

bool CBurnerMtCdr::HasFailed() const {
  std::lock_guard<std::mutex> lock(ringLock_);
  return failed_;
}

uint64_t CBurnerMtCdr::TotalBytes() const {
  std::lock_guard<std::mutex> lock(ringLock_);
  return total_;
}

int32_t CBurnerMtCdr::NextLba() const {
  std::lock_guard<std::mutex> lock(ringLock_);
  return nextLba_;
}

// Writes `blocks` sectors at nextLba_ with the lock released; on failure the writer
// stops for good.
bool CBurnerMtCdr::WriteSectors(const uint8_t* data, int32_t blocks,
                                std::unique_lock<std::mutex>& lock) {
  // A failed write leaves nextLba_ unchanged and sets stop_, so the writer exits and Write refuses
  // further data through failed_.
  const int32_t lba = nextLba_;
  const int32_t bytes = blocks * blockSize_;
  lock.unlock();
  const bool ok = recorder_->Write(const_cast<uint8_t*>(data), bytes, lba, blocks, 0) == S_OK;
  if (!ok) SendTo(sink_, kNotifyWriteFailed, 0);
  lock.lock();
  if (ok) {
    nextLba_ += blocks;
  } else {
    failed_ = true;
    stop_ = true;
  }
  return ok;
}

void CBurnerMtCdr::WriterLoop() {
  RaiseWriterPriority();
  std::unique_lock<std::mutex> lock(ringLock_);
  for (;;) {
    chunkFilled_.wait(lock, [this] { return filledChunks_ > 0 || flushRequested_ || stop_ || ending_; });
    // A flush request is served before stop_ and ending_ are looked at, so a pending Flush is
    // answered even while stopping.
    if (flushRequested_) {
      FlushRing(lock);
      if (failed_) break;
      continue;
    }
    // stop_ exits at once, even with filled chunks pending; ending_ exits only once filledChunks_
    // reaches 0.
    if (stop_) break;
    if (filledChunks_ == 0) break;  // ending, and every filled chunk is written
    --filledChunks_;
    // slot_ is the oldest filled chunk, so chunks go out in the order Write filled them.
    const uint8_t* chunk = ring_.get() + static_cast<size_t>(slot_) * ChunkBytes();
    const bool ok = WriteSectors(chunk, kSectorsPerChunk, lock);
    // The chunk is given back even when the write failed, so a waiting Write can wake.
    ++freeChunks_;
    chunkFreed_.notify_one();
    if (!ok) break;
    slot_ = (slot_ + 1) % kChunks;
    lock.unlock();
    PostTo(sink_, kNotifySectorsWritten, kSectorsPerChunk);
    lock.lock();
  }
  EndWriter(lock);
}

void CBurnerMtCdr::FlushRing(std::unique_lock<std::mutex>& lock) {
  // Writes everything from the oldest unwritten chunk up to fillPos_, including the partial chunk.
  // Example with 100-byte chunks in a 400-byte ring: slot_ 3 and fillPos_ 50 give parts of 100
  // bytes at 300 and 50 bytes at 0.
  const size_t start = static_cast<size_t>(slot_) * ChunkBytes();
  const size_t end = fillPos_;
  const auto sectorSize = static_cast<size_t>(blockSize_);
  if (end % sectorSize != 0) {
    // A final partial sector goes out whole: its tail must be silence, not bytes
    // left in the ring by an earlier chunk.
    std::memset(ring_.get() + end, 0, sectorSize - end % sectorSize);
  }
  struct Part {
    size_t offset;
    size_t bytes;
  };
  Part parts[2] = {{start, 0}, {0, 0}};
  if (end >= start) {
    parts[0].bytes = end - start;
  } else {
    parts[0].bytes = RingBytes() - start;
    parts[1].bytes = end;
  }
  for (const Part& part : parts) {
    size_t offset = part.offset;
    size_t left = part.bytes;
    while (left > 0) {
      const size_t piece = std::min(left, ChunkBytes());
      // Rounds up to whole sectors. For example, 3000 bytes with 2352-byte sectors give 2 blocks,
      // and the second is padded by the memset above.
      const auto blocks = static_cast<int32_t>((piece + sectorSize - 1) / sectorSize);
      if (!WriteSectors(ring_.get() + offset, blocks, lock)) {
        // On failure the ring state is left as it was and drained_ stays false, so Flush reports
        // 0.
        flushRequested_ = false;
        return;
      }
      lock.unlock();
      SendTo(sink_, kNotifySectorsWritten, 0);
      lock.lock();
      offset += piece;
      left -= piece;
    }
  }
  // Everything is written, so the ring restarts from chunk 0, the same state Open leaves it in.
  filledChunks_ = 0;
  freeChunks_ = kChunks - 1;
  fillPos_ = 0;
  slot_ = 0;
  flushRequested_ = false;
  drained_ = true;
  drainedCv_.notify_all();
}

void CBurnerMtCdr::EndWriter(std::unique_lock<std::mutex>& lock) {
  // Both other condition variables are woken, so a waiting Write, Flush or Shutdown sees
  // writerEnded_ instead of timing out.
  writerEnded_ = true;
  lock.unlock();
  chunkFreed_.notify_all();
  drainedCv_.notify_all();
}

}  // namespace tonecast::burnkit
