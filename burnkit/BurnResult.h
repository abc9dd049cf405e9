#pragma once
// COM-style result codes of burnkit. They are 32-bit on purpose: a 64-bit `long`
// holding 0x80004005 would be positive and every "negative means failure" test
// would pass.
#include <cstdint>

namespace tonecast::burnkit {

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);

}  // namespace tonecast::burnkit
