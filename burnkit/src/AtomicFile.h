#pragma once
// Writing a whole file so that a crash leaves the old one or the new one.
#include <cstdint>
#include <functional>
#include <string>

namespace tonecast::burnkit::detail {

// Writes all bytes to fd; false with a reason on failure.
bool WriteAll(int fd, const void* data, size_t size, std::string* error);
// fill writes the content into a file PATH.part in the same folder; then it is
// fsynced and renamed over path. On failure the .part file is removed.
bool WriteFileAtomicallyWith(const std::string& path,
                             const std::function<bool(int fd, std::string* error)>& fill,
                             std::string* error);
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error);

}  // namespace tonecast::burnkit::detail
