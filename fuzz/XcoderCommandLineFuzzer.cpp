// The converter's command line comes from profiles a user can edit: any
// arguments must parse or be refused with a message, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xcoder/CommandLine.h"
#include "xcoder/OutputFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace tonecast::xcoder;
  // Arguments are separated by NUL bytes, as in a process's argument vector.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) arguments.emplace_back();
    else arguments.back().push_back(static_cast<char>(data[i]));
  }
  const auto outcome = ParseCommandLine(arguments);
  if (!outcome.request) {
    if (outcome.error.empty()) __builtin_trap();
    return 0;
  }
  const auto& request = *outcome.request;
  if (request.volume < 0 || request.sample_rate < 0 || request.channels < 0 || request.bitrate_bps < 0 ||
      request.start_us < 0 || request.duration_us < 0 || request.output.empty())
    __builtin_trap();
  (void)PlanOutput(request);
  for (const auto& argument : arguments) (void)ParseDurationMicroseconds(argument);
  return 0;
}
