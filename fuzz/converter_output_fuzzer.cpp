// The converter's standard output as a hostile child could write it: cut into blocks
// of any size, lines of any length, progress numbers of any shape.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/conversion/ConverterProcess.h"
#include "app/conversion/LineCutter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block_size = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  tonecast::conversion::LineCutter cutter;
  std::size_t consumed = 0;
  while (!input.empty()) {
    const std::string_view block = input.substr(0, block_size);
    input.remove_prefix(block.size());
    for (const std::string& line : cutter.Feed(block)) {
      consumed += line.size();
      if (line.size() > tonecast::conversion::LineCutter::kMaxLineBytes) std::abort();
      if (auto seconds = tonecast::conversion::ProgressSecondsFromLine(line); seconds && !std::isfinite(*seconds)) {
        std::abort();
      }
    }
  }
  if (consumed + cutter.Pending().size() > size) std::abort();
  return 0;
}
