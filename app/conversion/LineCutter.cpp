/*
 * Splits blocks into lines, keeping the unfinished tail and whether the last byte was a CR across
 * Feed calls. For example, "a\r" and then "\nb" give "a", then nothing, with "b" left pending.
 * Consecutive line ends give empty lines.
 */
#include "app/conversion/LineCutter.h"

namespace tonecast::conversion {

std::vector<std::string> LineCutter::Feed(std::string_view block) {
  std::vector<std::string> lines;
  for (const char character : block) {
    const bool completes_crlf = last_was_carriage_return_ && character == '\n';
    last_was_carriage_return_ = false;
    if (completes_crlf) continue;
    if (character == '\n' || character == '\r') {
      lines.push_back(std::move(pending_));
      pending_.clear();
      last_was_carriage_return_ = character == '\r';
      continue;
    }
    pending_ += character;
    // A forced cut does not set the CR flag, so a following LF ends an empty line.
    if (pending_.size() >= kMaxLineBytes) {
      lines.push_back(std::move(pending_));
      pending_.clear();
    }
  }
  return lines;
}

void LineCutter::Reset() {
  pending_.clear();
  last_was_carriage_return_ = false;
}

}  // namespace tonecast::conversion
