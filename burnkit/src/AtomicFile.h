#pragma once
// Writing a whole file so that a crash leaves the old one or the new one.
#include <cstdint>
#include <string>

namespace tonecast::burnkit::detail {

// Writes to PATH.part in the same folder, fsyncs, and renames over path.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error);

}  // namespace tonecast::burnkit::detail
