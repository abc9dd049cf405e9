/*
 * Runs an external program in a forked child and captures what it prints, plus small file,
 * checksum and PCM helpers for the tests. RunTool makes its own ScratchFolder. The child takes
 * stdin from /dev/null and writes stdout and stderr into two files in that folder. The parent
 * waits for the child to end, then reads both files back before the folder is deleted on return.
 */
#include "tests/ape/ExternalTools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tonecast::xcoder::ape::testing {

ToolResult RunTool(const std::vector<std::string>& args) {
  ScratchFolder scratch("tool");
  const std::string out_path = (scratch.path() / "out").string();
  const std::string err_path = (scratch.path() / "err").string();
  std::vector<char*> argv;
  // The pointers point into the strings of `args`, which stay alive until execvp has used them.
  // The const_cast is needed only because execvp takes char* rather than const char*.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ToolResult result;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 126 means a redirect file could not be opened, and 127 means execvp returned, so
    // the program could not be started.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvp(argv[0], argv.data());
    // _exit rather than exit, so the child does not run the parent's atexit handlers or flush
    // stdio buffers copied from the parent.
    _exit(127);
  }
  int status = 0;
  // Retries until waitpid reports the child, for example after a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit status and is reported as -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// A file that cannot be opened yields an empty string rather than an exception.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so both an unopenable path and a failed write
  // throw.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScratchFolder::ScratchFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("tonecast-ape-" + name + "-XXXXXX")).string();
  // mkdtemp replaces the trailing six X's in place, which works because std::string::data() is
  // writable.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind silently.
  std::filesystem::remove_all(path_, ignored);
}

// Bitwise reflected CRC-32 with no lookup table. An empty string gives 0, because the all-ones
// start and final xor cancel, and "123456789" gives the standard check value 0xCBF43926.
std::uint32_t Checksum(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string PcmBytes(const std::vector<std::int16_t>& samples) {
  std::string bytes(samples.size() * 2, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Going through uint16_t keeps the two's-complement bits, so -2 becomes 0xFFFE and is stored
    // low byte first as FE FF.
    const auto v = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<char>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return bytes;
}

}  // namespace tonecast::xcoder::ape::testing
