#pragma once
// A profile held in memory, for tests of code that works on any Profile.
#include <memory>
#include <ostream>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "app/config/Profile.h"

namespace tonecast::testing {

class MemoryProfile : public config::Profile {
 public:
  explicit MemoryProfile(std::vector<config::ProfileParameter> parameters, std::string format = "mp3",
                         std::string ext = "mp3", std::string name = "Test")
      : format_(std::move(format)), ext_(std::move(ext)), name_(std::move(name)) {
    parameters_ = std::move(parameters);
  }
  std::string GetName() const override { return name_; }
  std::string GetFormat() const override { return format_; }
  std::string GetExtName() const override { return ext_; }
  std::unique_ptr<config::Profile> Clone() const override { return std::make_unique<MemoryProfile>(*this); }

 private:
  std::string format_;
  std::string ext_;
  std::string name_;
};

// A parameter with the given default and value, no presets.
inline config::ProfileParameter Param(std::string name, std::string default_value, std::string value) {
  return config::ProfileParameter{std::move(name), 0, std::move(default_value), std::move(value), {}};
}

// Parameterised cases print as letters, digits and blanks only, so that test
// names stay plain whatever bytes a case holds.
inline void PrintLabel(std::string_view text, std::ostream* out) {
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    *out << (plain ? c : '_');
  }
}

}  // namespace tonecast::testing
