/*
 * Picks the names that are "sr" followed by one or more decimal digits and returns them as "/dev/"
 * paths ordered by that number. For example, {"sr10", "sda", "sr2", "srx"} gives /dev/sr2 then
 * /dev/sr10. Duplicate names are kept.
 */
#include "burnkit/src/OpticalDeviceNames.h"

#include <algorithm>
#include <utility>

namespace tonecast::burnkit::detail {

std::vector<std::string> OpticalDevicePathsOf(const std::vector<std::string>& names) {
  std::vector<std::pair<int, std::string>> found;
  for (const std::string& name : names) {
    // The size check rejects a bare "sr" that has no number.
    if (name.size() < 3 || name.compare(0, 2, "sr") != 0) continue;
    int number = 0;
    bool digits = true;
    for (size_t i = 2; i < name.size(); ++i) {
      const char c = name[i];
      // Past six digits it is no drive of ours, and the number cannot overflow.
      if (c < '0' || c > '9' || number > 100000) {
        digits = false;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (digits) found.emplace_back(number, "/dev/" + name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (auto& [number, path] : found) paths.push_back(std::move(path));
  return paths;
}

}  // namespace tonecast::burnkit::detail
