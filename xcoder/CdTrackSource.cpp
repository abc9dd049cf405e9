#include "xcoder/CdTrackSource.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <span>

extern "C" {
#include <cdio/logging.h>
}

#include "xcoder/Protocol.h"

namespace tonecast::xcoder {
namespace {

constexpr int64_t kSamplesPerSector = cdaudio::kCdSamplesPerSector;
constexpr int kKeptAllocationBytes = 32 << 20;
// libcdio's own complaints are passed on as warnings, a few at most: the program
// ends a converter that floods its standard error.
constexpr int kMaxLibraryMessages = 10;
std::atomic<int> g_library_messages{0};

void ForwardLibraryMessage(cdio_log_level_t level, const char* message) {
  if (level < CDIO_LOG_WARN || message == nullptr) return;
  if (g_library_messages.fetch_add(1) < kMaxLibraryMessages) ReportWarning(std::string("libcdio: ") + message);
}

}  // namespace

bool CdTrackSource::Open(const cdaudio::CdaSource& source, std::string& error) {
  cdio_log_set_handler(ForwardLibraryMessage);
  // Paranoia allocates and frees its read blocks over and over; kept by the
  // allocator instead of going back to the system, they need no fresh (zeroed)
  // pages each time.
  mallopt(M_MMAP_THRESHOLD, kKeptAllocationBytes);
  mallopt(M_TRIM_THRESHOLD, 4 * kKeptAllocationBytes);
  if (reader_.Open(source, error) != cdaudio::CdTrackOpenStatus::kOk) return false;
  // The next track's pregap is read only for the checksum; a cut there costs that alone.
  checksum_readable_ = reader_.toc_end_readable();
  total_samples_ = reader_.total_samples();
  window_end_ = total_samples_;
  return true;
}

void CdTrackSource::SetWindow(int64_t start_samples, std::optional<int64_t> length_samples) {
  window_start_ = std::clamp<int64_t>(start_samples, 0, total_samples_);
  window_end_ = length_samples ? std::min(total_samples_, window_start_ + std::max<int64_t>(0, *length_samples))
                               : total_samples_;
}

SampleSource::Step CdTrackSource::Next(const uint8_t* const*& planes, int& frames, std::string& error) {
  const int32_t first_sector = reader_.first_sector();
  const int32_t toc_first = reader_.toc_first();
  const int32_t toc_last = reader_.toc_last();
  if (!sought_) {
    sought_ = true;
    const auto start_sector = static_cast<int32_t>(window_start_ / kSamplesPerSector);
    next_sector_ = first_sector + start_sector;
    end_sector_ = first_sector + static_cast<int32_t>((window_end_ + kSamplesPerSector - 1) / kSamplesPerSector);
    reader_.Seek(next_sector_);
    // Only a whole track has checksums; they need its extent by the table of contents.
    if (window_start_ == 0 && window_end_ == total_samples_ && checksum_readable_) {
      checksum_.emplace(static_cast<uint64_t>(toc_last - toc_first + 1) * kSamplesPerSector, reader_.edge());
      end_sector_ = std::max(end_sector_, toc_last + 1);
    }
  }
  while (next_sector_ < end_sector_) {
    const int32_t sector = next_sector_++;
    const int16_t* samples = reader_.ReadSector(error);
    if (samples == nullptr) return Step::Failed;
    if (checksum_ && sector >= toc_first && sector <= toc_last)
      checksum_->Add(std::span<const int16_t>(samples, 2 * kSamplesPerSector));
    const int64_t sector_start = static_cast<int64_t>(sector - first_sector) * kSamplesPerSector;
    const int64_t take_from = std::max(sector_start, window_start_);
    const int64_t take_to = std::min(sector_start + kSamplesPerSector, window_end_);
    if (take_to <= take_from) continue;
    plane_ = reinterpret_cast<const uint8_t*>(samples + 2 * (take_from - sector_start));
    planes = &plane_;
    frames = static_cast<int>(take_to - take_from);
    samples_delivered_ += frames;
    return Step::Samples;
  }
  if (checksum_ && checksum_->frames_seen() == static_cast<uint64_t>(toc_last - toc_first + 1) * kSamplesPerSector) {
    ReportStatus("AccurateRip v1 " + cdaudio::ChecksumHex(checksum_->V1()) + " v2 " +
                 cdaudio::ChecksumHex(checksum_->V2()));
    checksum_.reset();
  }
  return Step::End;
}

}  // namespace tonecast::xcoder
