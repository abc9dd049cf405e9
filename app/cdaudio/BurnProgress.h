#pragma once
// The creator's overall progress: the encoding share, then one share per copy,
// moved by the burn's notifications 3 (a copy's sector total) and 4 (22 sectors
// written).
//
// Threads: the encoder progress comes from the procedure's thread, notifications
// from the burn and writer threads, and the view reads Percent() from its own;
// progress_lock guards every field.
#include <mutex>

namespace tonecast::cdaudio {

struct ProgressShares {
  double encoding = 60;
  double per_copy = 40;
};

// 60 for encoding, halved for more than one copy, quartered for more than three;
// the rest split evenly between the copies (fewer than 1 count as 1).
ProgressShares SharesForCopies(int copies);

class BurnProgress {
 public:
  explicit BurnProgress(int copies = 1) : shares_(SharesForCopies(copies)) {}

  ProgressShares Shares() const { return shares_; }
  // Seconds encoded of all entries against their total duration.
  void EncodingDone(double seconds_done, double seconds_total);
  // Notification 3: the copy starts at its share; each later step adds
  // per_copy × 22 ÷ sectors.
  void CopyStarts(int copies_done, long long sectors);
  // Notification 4.
  void SectorsWritten(long long sectors);
  // Whole percent, 0..100.
  int Percent() const;

 private:
  const ProgressShares shares_;
  mutable std::mutex progress_lock;
  double position_ = 0;  // guarded by progress_lock
  double step_ = 0;      // guarded by progress_lock
};

}  // namespace tonecast::cdaudio
