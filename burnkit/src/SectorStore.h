#pragma once
// The raw sectors of the virtual recorder's disc, from LBA -150 on, kept in an
// unnamed temporary file beside the image rather than in memory (a full CD is
// 850 MB). The file disappears with its descriptor.
#include <cstdint>
#include <string>

namespace tonecast::burnkit::detail {

class SectorStore {
 public:
  explicit SectorStore(std::string folder = {}) : folder_(std::move(folder)) {}
  ~SectorStore();
  SectorStore(const SectorStore&) = delete;
  SectorStore& operator=(const SectorStore&) = delete;
  SectorStore(SectorStore&& other) noexcept;
  SectorStore& operator=(SectorStore&& other) noexcept;

  bool Write(int32_t lba, const uint8_t* raw2352, std::string* error);
  // Sectors never written read as zeros.
  void Read(int32_t lba, uint8_t* raw2352) const;
  void Clear();
  const std::string& folder() const { return folder_; }
  // The errno of the last failed write, for callers that word the failure themselves.
  int lastErrno() const { return lastErrno_; }

 private:
  bool Open(std::string* error);

  std::string folder_;
  int fd_ = -1;
  int lastErrno_ = 0;
  int64_t sectors_ = 0;  // one past the highest sector written, counted from LBA -150
};

}  // namespace tonecast::burnkit::detail
