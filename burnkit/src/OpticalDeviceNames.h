#pragma once
// Which names of the block-device folder are optical drives: "sr" and a number,
// turned into their device paths in number order.
#include <string>
#include <vector>

namespace tonecast::burnkit::detail {

std::vector<std::string> OpticalDevicePathsOf(const std::vector<std::string>& names);

}  // namespace tonecast::burnkit::detail
