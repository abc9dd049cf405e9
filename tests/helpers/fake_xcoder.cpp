// A stand-in for the converter in scheduler tests. It takes the converter's command
// line (... -i SOURCE ... OUTPUT) and does what "SOURCE.steps" says, one step a line;
// without that file it writes the output and exits with 0.
//
//   progress:SECONDS   print "|Time>>> SECONDS"
//   sleep:MS           sleep
//   wait:NAME          wait (up to 60 s) until the file "SOURCE.NAME" exists
//   exit:N             exit with N without writing the output
//   write              write the output: every argument on a line of its own
//   say:TEXT           print TEXT as a line on standard output
//   complain:TEXT      print TEXT as a line on standard error
//
// Every start appends its output path to "SOURCE.starts". With FAKE_XCODER_STEPS_DIR
// set, SOURCE stands for that folder and the source's file name (a CD track of a
// disc image has no folder of its own to hold these files).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteOutput(const std::string& output, const std::vector<std::string>& arguments) {
  std::ofstream file(output, std::ios::binary);
  for (const std::string& argument : arguments) file << argument << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::string source;
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-i") source = arguments[i + 1];
  }
  if (source.empty() || arguments.size() < 4) return 2;
  if (const char* steps_folder = std::getenv("FAKE_XCODER_STEPS_DIR"); steps_folder != nullptr && *steps_folder) {
    source = std::string(steps_folder) + "/" + source.substr(source.find_last_of('/') + 1);
  }
  const std::string output = arguments.back();
  std::ofstream(source + ".starts", std::ios::app) << output << '\n';

  std::ifstream steps(source + ".steps");
  if (!steps) {
    WriteOutput(output, arguments);
    return 0;
  }
  std::string step;
  while (std::getline(steps, step)) {
    const std::size_t colon = step.find(':');
    const std::string name = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    if (name == "progress") {
      std::printf("|Time>>> %s\n", value.c_str());
      std::fflush(stdout);
    } else if (name == "say") {
      std::printf("%s\n", value.c_str());
      std::fflush(stdout);
    } else if (name == "complain") {
      std::fprintf(stderr, "%s\n", value.c_str());
      std::fflush(stderr);
    } else if (name == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(value.c_str())));
    } else if (name == "wait") {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!Exists(source + "." + value) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else if (name == "exit") {
      return std::atoi(value.c_str());
    } else if (name == "write") {
      WriteOutput(output, arguments);
    }
  }
  return 0;
}
