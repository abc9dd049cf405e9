#pragma once
// The CRC-32 (ISO 3309, as in zlib) that each Monkey's Audio frame carries of
// its PCM bytes, as a WAV file would hold them.
#include <cstddef>
#include <cstdint>

namespace tonecast::xcoder::ape {

// CRC-32 of the bytes of `count` samples of `bits_per_sample` (8, 16 or 24)
// as a WAV file stores them: 8-bit ones as unsigned bytes (value + 128),
// wider ones little-endian.
std::uint32_t PcmCrc(const std::int32_t* samples, std::size_t count, int bits_per_sample);

namespace detail {
// CRC-32 of `size` bytes, continuing from `crc` (0xFFFFFFFF to start; the
// result is not inverted). Eight bytes per step by table, on any processor.
std::uint32_t TableCrc(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc);
}  // namespace detail

}  // namespace tonecast::xcoder::ape
