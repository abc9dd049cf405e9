// Fuzzes the reading of a user-dirs.dirs file (where the music and documents
// folders come from): whatever it holds, the answer is empty or an absolute path.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/ProgramPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string value = tonecast::platform::UserDirsValue(text, "XDG_MUSIC_DIR", "/home/fuzz").string();
  if (!value.empty() && (value.front() != '/' || value.find('\0') != std::string::npos)) __builtin_trap();
  if (value.size() > 1 && value.back() == '/') __builtin_trap();
  return 0;
}
