#pragma once
// FFmpeg's own log in our words: its lines of warning level and worse go to one
// sink, with the library's "[mp3 @ 0x5563…]" prefix cut to "mp3: " and the file
// being looked at (when a probe names it) in front; everything below warning is
// dropped. An empty route silences the library.
#include <functional>
#include <string>
#include <string_view>

namespace tonecast::conversion {

// Called from whichever thread logs (probing threads, codec worker threads), one
// whole line at a time, without the trailing newline.
using LibraryLogSink = std::function<void(std::string_view line)>;

// Replaces the route (empty: the library stays silent). Once at start, before
// threads that use the library run.
void RouteLibraryLog(LibraryLogSink sink);

// While one lives, library lines logged on this thread name `subject` first.
class LibraryLogSubject {
 public:
  explicit LibraryLogSubject(std::string subject);
  ~LibraryLogSubject();
  LibraryLogSubject(const LibraryLogSubject&) = delete;
  LibraryLogSubject& operator=(const LibraryLogSubject&) = delete;

 private:
  std::string subject_;
  const std::string* previous_;
};

// The text of one library line as the sink receives it (exposed for tests).
std::string FormatLibraryLine(std::string_view raw, const std::string* subject);

}  // namespace tonecast::conversion
