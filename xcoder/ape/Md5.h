#pragma once
// MD5 (RFC 1321), for the digest a Monkey's Audio descriptor carries.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tonecast::xcoder::ape {

class Md5 {
 public:
  Md5();
  void Update(const std::uint8_t* bytes, std::size_t size);
  // The digest of everything given; the object is spent afterwards.
  std::array<std::uint8_t, 16> Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes given so far
  std::uint8_t buffer_[64];   // a block being filled
  std::size_t buffered_ = 0;
};

}  // namespace tonecast::xcoder::ape
