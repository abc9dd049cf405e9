/*
 * Maps encoding time and written sectors onto one 0 to 100 scale: encoding fills its share first,
 * then each copy fills its own share in equal steps, every field under progress_lock.
 */
#include "app/cdaudio/BurnProgress.h"

#include <algorithm>
#include <cmath>

namespace tonecast::cdaudio {

ProgressShares SharesForCopies(int copies) {
  copies = std::max(copies, 1);
  ProgressShares shares;
  if (copies > 3) {
    shares.encoding = 60 * 0.25;
  } else if (copies > 1) {
    shares.encoding = 60 * 0.5;
  }
  // Two copies: encoding 30, each copy 35; five copies: encoding 15, each copy 17.
  shares.per_copy = (100 - shares.encoding) / copies;
  return shares;
}

void BurnProgress::EncodingDone(double seconds_done, double seconds_total) {
  std::lock_guard lock(progress_lock);
  // A total under 0.1 seconds would divide by almost nothing.
  if (seconds_total < 0.1) {
    position_ = 0;
    return;
  }
  position_ = std::clamp(seconds_done, 0.0, seconds_total) / seconds_total * shares_.encoding;
}

void BurnProgress::CopyStarts(int copies_done, long long sectors) {
  std::lock_guard lock(progress_lock);
  position_ = shares_.encoding + copies_done * shares_.per_copy;
  // A copy share of 40 over 220000 sectors gives 0.004 per notification; a sector count of 0
  // leaves the bar still.
  step_ = sectors > 0 ? shares_.per_copy * 22 / static_cast<double>(sectors) : 0;
}

void BurnProgress::SectorsWritten(long long sectors) {
  if (sectors <= 0) return;  // a flush reports 0
  std::lock_guard lock(progress_lock);
  position_ += step_;
}

int BurnProgress::Percent() const {
  std::lock_guard lock(progress_lock);
  return static_cast<int>(std::clamp(std::floor(position_), 0.0, 100.0));
}

}  // namespace tonecast::cdaudio
