#pragma once
// The CRC-32 (ISO 3309, as in zlib) that each Monkey's Audio frame carries of
// its PCM bytes (16-bit little-endian samples).
#include <cstddef>
#include <cstdint>

namespace tonecast::xcoder::ape {

// CRC-32 of the bytes of `count` samples as stored little-endian.
std::uint32_t PcmCrc(const std::int16_t* samples, std::size_t count);

namespace detail {
// CRC-32 of `size` bytes, continuing from `crc` (0xFFFFFFFF to start; the
// result is not inverted). Eight bytes per step by table, on any processor.
std::uint32_t TableCrc(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc);
}  // namespace detail

}  // namespace tonecast::xcoder::ape
