#pragma once
// The converter's output protocol: what the program that starts us reads.
//  - standard output: "|Time>>> SECONDS" progress lines and plain status lines;
//  - standard error: "|Error>>> " and "|Warning>>> " lines.
// The CD ripper marks a track failed when the word "Error" appears anywhere on
// standard output, so status lines must never carry it.
#include <chrono>
#include <string_view>

namespace tonecast::xcoder {

void ReportError(std::string_view message);
void ReportWarning(std::string_view message);
void ReportStatus(std::string_view message);

// Progress of the output in seconds. Lines are written no more often than the
// interval (the reader wants at least two a second) plus one final line.
class ProgressReporter {
 public:
  explicit ProgressReporter(std::chrono::milliseconds interval = std::chrono::milliseconds(250));

  void Update(double output_seconds);
  void Finish(double output_seconds);

 private:
  void Write(double output_seconds);

  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_write_{};
  bool written_ = false;
};

}  // namespace tonecast::xcoder
