// Fuzzes whole profile files as the loaders read them: the input becomes a .pf
// file that is loaded, its arguments built (text and list), cloned and written
// back through the profile writer, and the written file loaded again.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/config/FileProfile.h"
#include "app/config/ProfileWriter.h"
#include "fuzz/FuzzScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace config = tonecast::config;
  static const std::string folder = FuzzScratchFolder("profile-fuzz");
  const std::string path = folder + "/input.pf";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  config::FileProfile profile;
  if (!profile.Load(path)) return 0;
  const std::string text = profile.BuildArguments();
  const auto list = config::ArgumentListOf(profile.BuildConverterOptions());
  if (!text.empty() && list.empty()) __builtin_trap();
  const auto copy = profile.Clone();
  if (copy == nullptr || copy->BuildArguments() != text) __builtin_trap();
  const std::string written = folder + "/written.pf";
  if (config::WriteProfileFile(written, profile.GetName(), profile, profile)) {
    config::FileProfile again;
    if (!again.Load(written)) __builtin_trap();  // what we write, we read
  }
  return 0;
}
