#pragma once
// Where a converter's status text and log lines go. The GUI attaches a status label
// and a log view, the command line a terminal, tests a recorder.
//
// Calls arrive on the converter's reader threads (and on the owner's thread for a
// start or a replay). Each call hands over a copy of the text; an implementation
// must not block on another thread (queue the text for the GUI thread and return),
// because a reader waiting on the GUI thread while the GUI thread waits in Stop for
// that reader would deadlock. It must not attach or detach sinks from inside a call.
#include <cstdint>
#include <optional>
#include <string>

namespace tonecast::conversion {

enum class LogLineKind { kNormal, kError, kWarning };

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

inline constexpr RgbColour kErrorLineColour{255, 0, 0};
inline constexpr RgbColour kWarningLineColour{128, 128, 0};

// The colour of a log line; none means the view's normal text colour.
constexpr std::optional<RgbColour> LogLineColour(LogLineKind kind) {
  switch (kind) {
    case LogLineKind::kError: return kErrorLineColour;
    case LogLineKind::kWarning: return kWarningLineColour;
    case LogLineKind::kNormal: break;
  }
  return std::nullopt;
}

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void ClearLog() = 0;
  // One line, without its line end and without the "|Error>>> " or "|Warning>>> "
  // prefix that `kind` stands for; the view shows it on a line of its own.
  virtual void AppendLogLine(std::string text, LogLineKind kind) = 0;
};

class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void ShowStatus(std::string text) = 0;
};

}  // namespace tonecast::conversion
