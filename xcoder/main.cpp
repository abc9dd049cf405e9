// xcoder: the converter the program starts once per file.
//   xcoder -qmor -y -i "SOURCE" [options] "OUTPUT"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "xcoder/AtomicOutput.h"
#include "xcoder/CommandLine.h"
#include "xcoder/Protocol.h"
#include "xcoder/Transcoder.h"

namespace {

constexpr int kExitBadCommandLine = 2;
// FFmpeg's own complaints are passed on as warnings, a few at most: the
// program ends a converter that floods its standard error.
constexpr int kMaxLibraryMessages = 10;
// Codec worker threads may log too: the count is atomic, the lines are written whole.
std::atomic<int> g_library_messages{0};

void ForwardLibraryMessage(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR || g_library_messages.load() >= kMaxLibraryMessages) return;
  char text[512];
  int prefix = 1;
  av_log_format_line2(context, level, format, arguments, text, sizeof text, &prefix);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  if (message.empty()) return;
  if (g_library_messages.fetch_add(1) < kMaxLibraryMessages) tonecast::xcoder::ReportWarning(message);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  tonecast::xcoder::InstallTerminationCleanup();
  av_log_set_callback(ForwardLibraryMessage);

  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto parsed = tonecast::xcoder::ParseCommandLine(arguments);
  if (!parsed.request) {
    tonecast::xcoder::ReportError(parsed.error);
    std::fprintf(stderr, "usage: xcoder -qmor -y -i SOURCE [options] OUTPUT\n");
    return kExitBadCommandLine;
  }
  return tonecast::xcoder::RunConversion(*parsed.request);
}
