// Option text (a profile's arguments) split into the converter's argument list: the
// text is always shown as given, and the frame's arguments never move.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/conversion/ConverterCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto line = tonecast::conversion::ConverterCommandLine::ForConversion("/p/xcoder", "in put");
  line.AppendOptions(text);
  line.ReplaceOptionWord("-acodec", "-f");
  line.AppendOutput("out\"put");
  const auto arguments = line.Arguments();
  if (arguments.size() < 6 || arguments[4] != "in put" || arguments.back() != "out\"put") std::abort();
  std::size_t total = 0;
  for (const std::string& argument : arguments) total += argument.size();
  if (total > size + 64) std::abort();
  if (text.find("-acodec") == std::string::npos &&
      line.Text() != "/p/xcoder -qmor -y  -i \"in put\" " + text + " \"out\"put\"") {
    std::abort();
  }
  return 0;
}
