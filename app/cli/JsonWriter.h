#pragma once
// A small streaming JSON writer for the machine-readable output of subcommands.
// Keys and strings are written as UTF-8; bytes that are not valid UTF-8 become
// U+FFFD so that the output always parses.
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace tonecast::cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  JsonWriter& Key(std::string_view key);
  void String(std::string_view text);
  void Integer(int64_t value);
  void Number(double value);
  void Bool(bool value);
  void Null();

 private:
  void BeforeValue();
  void WriteString(std::string_view text);

  std::ostream& out_;
  // One entry per open object or array: whether it already holds an element.
  std::vector<bool> has_elements_;
  bool after_key_ = false;
};

}  // namespace tonecast::cli
