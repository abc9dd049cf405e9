#pragma once
// Cuts a byte stream that arrives in blocks into lines. A line ends at LF, CR LF or
// CR, also when the CR and the LF arrive in different blocks. Text after the last
// line end stays pending until more arrives.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::conversion {

class LineCutter {
 public:
  // A line that grows this long without a line end is handed out as it stands, so a
  // child writing endlessly without line ends cannot make us hold unbounded memory.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  // The lines that this block completes, without their line ends.
  std::vector<std::string> Feed(std::string_view block);

  const std::string& Pending() const { return pending_; }
  void Reset();

 private:
  std::string pending_;
  bool last_was_carriage_return_ = false;
};

}  // namespace tonecast::conversion
