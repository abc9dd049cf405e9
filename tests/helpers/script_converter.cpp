// A stand-in converter that does what its arguments say.
//
//   script_converter script STEP...   runs the steps in order, then exits with 0
//   script_converter ARG...           prints each argument as "arg:<escaped>" and exits 0
//
// Steps (TEXT understands \n \r \t \\):
//   out:TEXT  err:TEXT     write TEXT to standard output / error in one write
//   sleep:MS               sleep
//   exit:N                 exit with code N        kill:SIGNAL  raise a signal
//   close                  close standard output and error, keep running
//   flood-err:N            N lines to standard error, one write each
//   flood-both:N           N lines to each of standard output and error, interleaved
//   fds                    "fds:" and the open descriptors, e.g. "fds:0,1,2"
//   stdin                  "stdin:" and what descriptor 0 points at
//   cwd                    "cwd:" and the working directory
//   ids                    "pid:<pid> pgid:<process group>"
//   grandchild:MS          fork a process that holds both pipes for MS ms and
//                          print "grandchild:<pid>"
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string Unescape(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const char next = text[++i];
    result += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return result;
}

std::string Escape(std::string_view text) {
  std::string result;
  for (const char character : text) {
    if (character == '\n') result += "\\n";
    else if (character == '\r') result += "\\r";
    else if (character == '\\') result += "\\\\";
    else result += character;
  }
  return result;
}

void SleepMs(long ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

std::string OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(dir);
  std::string text;
  for (int fd : fds) text += (text.empty() ? "" : ",") + std::to_string(fd);
  return text;
}

int RunStep(std::string_view step) {
  const std::size_t colon = step.find(':');
  const std::string_view name = step.substr(0, colon);
  const std::string value = colon == std::string_view::npos ? std::string() : std::string(step.substr(colon + 1));
  if (name == "out") {
    WriteAll(1, Unescape(value));
  } else if (name == "err") {
    WriteAll(2, Unescape(value));
  } else if (name == "sleep") {
    SleepMs(std::atol(value.c_str()));
  } else if (name == "exit") {
    _exit(std::atoi(value.c_str()));
  } else if (name == "kill") {
    raise(std::atoi(value.c_str()));
  } else if (name == "close") {
    close(1);
    close(2);
  } else if (name == "flood-err" || name == "flood-both") {
    const int count = std::atoi(value.c_str());
    for (int i = 0; i < count; ++i) {
      const std::string line = "|Warning>>> flood line " + std::to_string(i) + "\n";
      WriteAll(2, line);
      if (name == "flood-both") WriteAll(1, "status line " + std::to_string(i) + "\n");
    }
  } else if (name == "fds") {
    WriteAll(1, "fds:" + OpenDescriptors() + "\n");
  } else if (name == "stdin") {
    char target[4096] = {};
    const ssize_t length = readlink("/proc/self/fd/0", target, sizeof target - 1);
    WriteAll(1, "stdin:" + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0) + "\n");
  } else if (name == "cwd") {
    char folder[4096] = {};
    WriteAll(1, "cwd:" + std::string(getcwd(folder, sizeof folder) ? folder : "?") + "\n");
  } else if (name == "ids") {
    WriteAll(1, "pid:" + std::to_string(getpid()) + " pgid:" + std::to_string(getpgrp()) + "\n");
  } else if (name == "grandchild") {
    const pid_t pid = fork();
    if (pid == 0) {
      SleepMs(std::atol(value.c_str()));
      _exit(0);
    }
    WriteAll(1, "grandchild:" + std::to_string(pid) + "\n");
  } else {
    WriteAll(2, "unknown step: " + std::string(step) + "\n");
    return 64;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "script") == 0) {
    for (int i = 2; i < argc; ++i) {
      if (int code = RunStep(argv[i])) return code;
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) WriteAll(1, "arg:" + Escape(argv[i]) + "\n");
  return 0;
}
