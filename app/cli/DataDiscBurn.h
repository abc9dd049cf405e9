#pragma once
// The data disc part of `wavecast burn`: --data PATH... [--label TEXT] and where
// the image goes (--image FILE.iso).
#include <iosfwd>
#include <span>
#include <string>

namespace tonecast::cli {

int RunDataDiscBurn(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace tonecast::cli
