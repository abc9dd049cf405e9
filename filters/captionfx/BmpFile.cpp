/*
 * Writes a BgrBitmap as a 24-bit uncompressed BMP and parses one back. Both directions convert
 * between the bitmap's top-down, unpadded rows and the file's bottom-up rows, which are padded to
 * a multiple of 4 bytes. They share the 54-byte header layout, the little-endian Put and Get
 * helpers and RowStride. Writing never replaces an existing file, and reading checks the header
 * fields before it relies on the sizes.
 */
#include "filters/captionfx/BmpFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tonecast::captionfx {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

// Bytes per file row, rounded up to whole 32-bit words: width 3 gives 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes, 3 of them padding.
size_t RowStride(int width) { return static_cast<size_t>((width * 24 + 31) / 32 * 4); }

// Little-endian, as BMP fields are stored; Put32 writes the low half first.
void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}
uint32_t Get16(const uint8_t* at) { return at[0] | (at[1] << 8); }
uint32_t Get32(const uint8_t* at) { return Get16(at) | (Get16(at + 2) << 16); }

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool WriteBmpFile(const std::string& path, const BgrBitmap& bitmap) {
  // The pixel count must equal width * height * 3 so the row copies below stay inside the buffer.
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > 4 * kMaxBitmapWidth ||
      bitmap.height > 4 * kMaxBitmapHeight ||
      bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 3)
    return false;
  const size_t stride = RowStride(bitmap.width);
  const uint32_t image_size = static_cast<uint32_t>(stride * static_cast<size_t>(bitmap.height));
  std::array<uint8_t, kPixelOffset> header{};
  // BITMAPFILEHEADER: "BM", file size, two reserved words, pixel offset.
  header[0] = 'B';
  header[1] = 'M';
  Put32(&header[2], kPixelOffset + image_size);
  Put32(&header[10], kPixelOffset);
  // BITMAPINFOHEADER: size, width, height (positive: bottom-up), planes, bits,
  // compression (none), image size; resolution and palette fields stay zero.
  Put32(&header[14], kInfoHeaderSize);
  Put32(&header[18], static_cast<uint32_t>(bitmap.width));
  Put32(&header[22], static_cast<uint32_t>(bitmap.height));
  Put16(&header[26], 1);
  Put16(&header[28], 24);
  Put32(&header[34], image_size);

  // O_EXCL makes the open fail when the path exists, so a name collision returns false instead of
  // overwriting; mode 0600 limits the file to its owner.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  File file(::fdopen(descriptor, "wb"));
  // When fdopen fails the descriptor has no FILE owner yet, so it is closed by hand; after success
  // fclose closes it.
  if (!file) {
    ::close(descriptor);
    return false;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
  // Padding bytes stay zero because each copy overwrites only the first width * 3 bytes of the
  // row.
  std::vector<uint8_t> row(stride, 0);
  // File rows run bottom-up, so the last bitmap row is written first.
  for (int y = bitmap.height - 1; ok && y >= 0; --y) {
    std::memcpy(row.data(), bitmap.at(0, y), static_cast<size_t>(bitmap.width) * 3);
    ok = std::fwrite(row.data(), 1, stride, file.get()) == stride;
  }
  // Buffered data is flushed in fclose, so a late write error shows up only in its result; release
  // keeps the deleter from closing the file a second time.
  return std::fclose(file.release()) == 0 && ok;
}

bool ReadBmpFile(const std::string& path, BgrBitmap& bitmap) {
  File file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  std::array<uint8_t, kPixelOffset> header{};
  if (std::fread(header.data(), 1, header.size(), file.get()) != header.size()) return false;
  if (header[0] != 'B' || header[1] != 'M') return false;
  const uint32_t offset = Get32(&header[10]);
  const auto width = static_cast<int32_t>(Get32(&header[18]));
  const auto height = static_cast<int32_t>(Get32(&header[22]));
  // Rejects other bit depths and any compression (the field at byte 30); an info header longer
  // than 40 bytes is accepted and skipped through the pixel offset.
  if (Get32(&header[14]) < kInfoHeaderSize || Get16(&header[28]) != 24 || Get32(&header[30]) != 0) return false;
  // Width and height are read as signed, so a negative (top-down) height is rejected here.
  if (width < 1 || width > kMaxBitmapWidth || height < 1 || height > kMaxBitmapHeight) return false;
  // The pixel offset must lie past both headers.
  if (offset < kPixelOffset || std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;

  const size_t stride = RowStride(width);
  BgrBitmap read{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
  std::vector<uint8_t> row(stride);
  // The caller's bitmap is replaced only after every row was read, so a short read returns false
  // and leaves it untouched.
  for (int y = height - 1; y >= 0; --y) {
    if (std::fread(row.data(), 1, stride, file.get()) != stride) return false;
    std::memcpy(read.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3, row.data(),
                static_cast<size_t>(width) * 3);
  }
  bitmap = std::move(read);
  return true;
}

}  // namespace tonecast::captionfx
