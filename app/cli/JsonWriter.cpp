/*
 * A streaming JSON writer that sends each value straight to the stream as it is written. A stack
 * in has_elements_ holds one entry for each open object or array and decides where commas go, and
 * after_key_ keeps the value that follows a key from taking a comma of its own. Nothing is
 * checked: callers must pair each Begin with its End, and inside an object they must call Key
 * before every value.
 */
#include "app/cli/JsonWriter.h"

#include "app/platform/Utf8.h"

#include <cmath>
#include <cstdio>

namespace tonecast::cli {

// Every value and key starts here. Right after a key, the value joins that key with no comma.
// Otherwise the first element of the open container only marks it as non-empty, and each later
// element writes a comma first. Tracing `[1,2]`: BeginArray pushes false, 1 sets it true, and 2
// sees true and writes ','.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_elements_.empty()) {
    if (has_elements_.back()) out_ << ',';
    has_elements_.back() = true;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ << '{';
  has_elements_.push_back(false);
}

// This must follow a matching BeginObject, since the stack entry is popped without a check; the
// same holds for EndArray.
void JsonWriter::EndObject() {
  has_elements_.pop_back();
  out_ << '}';
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ << '[';
  has_elements_.push_back(false);
}

void JsonWriter::EndArray() {
  has_elements_.pop_back();
  out_ << ']';
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  WriteString(key);
  out_ << ':';
  after_key_ = true;
  return *this;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  WriteString(text);
}

void JsonWriter::Integer(int64_t value) {
  BeforeValue();
  out_ << value;
}

// JSON has no NaN or infinity, so non-finite values become null. %.6g keeps six significant
// digits: 3.14159265 is written as 3.14159 and 1e20 as 1e+20, and both parse as JSON numbers.
void JsonWriter::Number(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    out_ << "null";
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  out_ << text;
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
}

void JsonWriter::Null() {
  BeforeValue();
  out_ << "null";
}

// Bytes of 0x80 and above are copied as whole UTF-8 sequences. Any byte that does not begin a
// valid sequence is replaced on its own, one replacement per bad byte, and the scan goes on from
// the next byte.
void JsonWriter::WriteString(std::string_view text) {
  out_ << '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t length = platform::Utf8SequenceLength(text, i);
      if (length == 0) {
        out_ << "\xEF\xBF\xBD";
        ++i;
      } else {
        out_ << text.substr(i, length);
        i += length;
      }
      continue;
    }
    switch (byte) {
      case '"': out_ << "\\\""; break;
      case '\\': out_ << "\\\\"; break;
      case '\n': out_ << "\\n"; break;
      case '\r': out_ << "\\r"; break;
      case '\t': out_ << "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out_ << escape;
        } else {
          out_ << static_cast<char>(byte);
        }
    }
    ++i;
  }
  out_ << '"';
}

}  // namespace tonecast::cli
