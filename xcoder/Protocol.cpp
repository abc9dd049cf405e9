#include "xcoder/Protocol.h"

#include <cstdio>
#include <string>

namespace tonecast::xcoder {
namespace {

// Each protocol line goes out in one write so that lines from the two streams
// never interleave inside a line. A reader that went away (EPIPE) is not our
// failure: the conversion goes on and its exit code still tells the result.
void WriteLine(std::FILE* stream, std::string_view prefix, std::string_view message) {
  std::string line;
  line.reserve(prefix.size() + message.size() + 1);
  line.append(prefix);
  for (char c : message) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void ReportError(std::string_view message) { WriteLine(stderr, "|Error>>> ", message); }
void ReportWarning(std::string_view message) { WriteLine(stderr, "|Warning>>> ", message); }
void ReportStatus(std::string_view message) { WriteLine(stdout, "", message); }

ProgressReporter::ProgressReporter(std::chrono::milliseconds interval) : interval_(interval) {}

void ProgressReporter::Update(double output_seconds) {
  const auto now = std::chrono::steady_clock::now();
  if (written_ && now - last_write_ < interval_) return;
  Write(output_seconds);
}

void ProgressReporter::Finish(double output_seconds) { Write(output_seconds); }

void ProgressReporter::Write(double output_seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "|Time>>> %.2f", output_seconds);
  WriteLine(stdout, "", text);
  last_write_ = std::chrono::steady_clock::now();
  written_ = true;
}

}  // namespace tonecast::xcoder
