#include "app/conversion/LibraryLog.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace tonecast::conversion {
namespace {

// Set once at start, read by logging threads: a shared_ptr copied under a lock,
// so a late replacement never pulls the sink from under a line being written.
std::mutex route_lock;
std::shared_ptr<const LibraryLogSink> route;  // guarded by route_lock

thread_local const std::string* current_subject = nullptr;

std::shared_ptr<const LibraryLogSink> CurrentRoute() {
  std::lock_guard lock(route_lock);
  return route;
}

void ForwardLine(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) return;
  const std::shared_ptr<const LibraryLogSink> sink = CurrentRoute();
  if (sink == nullptr || !*sink) return;
  char text[1024];
  int print_prefix = 1;
  va_list copy;
  va_copy(copy, arguments);
  av_log_format_line2(context, level, format, copy, text, sizeof text, &print_prefix);
  va_end(copy);
  const std::string line = FormatLibraryLine(text, current_subject);
  if (!line.empty()) (*sink)(line);
}

}  // namespace

std::string FormatLibraryLine(std::string_view raw, const std::string* subject) {
  while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r' || raw.back() == ' ')) raw.remove_suffix(1);
  std::string body;
  // "[mp3 @ 0x55d0c3a1b2c0] text": the object's address means nothing to a reader.
  while (raw.size() > 1 && raw.front() == '[') {
    const std::size_t close = raw.find(']');
    if (close == std::string_view::npos) break;
    std::string_view inside = raw.substr(1, close - 1);
    if (const std::size_t at = inside.find(" @ "); at != std::string_view::npos) inside = inside.substr(0, at);
    body.append(inside).append(": ");
    raw.remove_prefix(close + 1);
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  }
  if (raw.empty()) return {};
  for (const char c : raw) body.push_back(c == '\n' || c == '\r' ? ' ' : c);
  return subject != nullptr ? *subject + ": " + body : body;
}

void RouteLibraryLog(LibraryLogSink sink) {
  {
    std::lock_guard lock(route_lock);
    route = std::make_shared<const LibraryLogSink>(std::move(sink));
  }
  av_log_set_callback(ForwardLine);
}

LibraryLogSubject::LibraryLogSubject(std::string subject)
    : subject_(std::move(subject)), previous_(current_subject) {
  current_subject = &subject_;
}

LibraryLogSubject::~LibraryLogSubject() { current_subject = previous_; }

}  // namespace tonecast::conversion
