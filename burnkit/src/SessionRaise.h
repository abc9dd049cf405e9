#pragma once
// How a session stops from deep inside: raised inside burnkit and caught in
// CCreateDisc::BeginCreate, never thrown out of the library.
#include <cstdint>
#include <stdexcept>

namespace tonecast::burnkit::detail {

// One of the SessionStop codes (BurnHelper.h); no notification of its own.
struct SessionStopRaised {
  int32_t code;
};

// A track file that could not be opened or read: an unexpected failure (24).
struct TrackFileFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tonecast::burnkit::detail
