#pragma once
// The entropy stage of a Monkey's Audio frame: a carry-propagating range coder
// (31-bit low, byte output) and the adaptive value coder of file version 3990
// built on it.
#include <cstdint>
#include <vector>

namespace tonecast::xcoder::ape {

namespace detail {
constexpr std::uint32_t kTop = 1u << 31;
constexpr std::uint32_t kBottom = kTop >> 8;
constexpr int kShiftBits = 23;
}  // namespace detail

// Hot paths are inline: they run twice or more per sample.
class RangeEncoder {
 public:
  // Starts a new frame's bit stream, appending bytes to `out`. The first byte
  // written is a placeholder that decoders skip.
  void Start(std::vector<std::uint8_t>* out);
  // Codes the interval [start, start + width) of a total of 1 << shift.
  void EncodeShift(std::uint32_t width, std::uint32_t start, int shift) {
    Normalize();
    const std::uint32_t unit = range_ >> shift;
    low_ += unit * start;
    range_ = unit * width;
  }
  // Codes the interval [start, start + width) of `total` (total <= 1 << 16).
  void EncodeFreq(std::uint32_t width, std::uint32_t start, std::uint32_t total) {
    Normalize();
    const std::uint32_t unit = range_ / total;
    low_ += unit * start;
    range_ = unit * width;
  }
  // EncodeFreq for a `total` known with its reciprocal (1.0 / total): the
  // division becomes a multiplication and an exact correction.
  void EncodeFreq(std::uint32_t width, std::uint32_t start, std::uint32_t total, double reciprocal) {
    Normalize();
    std::uint32_t unit = static_cast<std::uint32_t>(range_ * reciprocal);
    if (static_cast<std::uint64_t>(unit) * total > range_) {
      --unit;
    } else if (range_ - unit * total >= total) {
      ++unit;
    }
    low_ += unit * start;
    range_ = unit * width;
  }
  // Writes enough bytes that a decoder can resolve every coded symbol.
  void Finish();

 private:
  void Normalize() {
    if (range_ > detail::kBottom) return;
    ShiftOut();
  }
  void ShiftOut();
  void Put(std::uint8_t byte) { out_->push_back(byte); }

  std::vector<std::uint8_t>* out_ = nullptr;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0;
  std::uint32_t buffer_ = 0;
  std::uint32_t pending_ = 0;  // 0xFF bytes held back until a carry is settled
};

// Adaptive parameters of one channel's residual stream; reset every frame.
struct ValueModel {
  std::uint32_t k = 10;
  std::uint32_t ksum = 16u << 10;
};

// Codes one signed residual and adapts `model` to it.
void EncodeValue(RangeEncoder& coder, ValueModel& model, std::int32_t value);

}  // namespace tonecast::xcoder::ape
