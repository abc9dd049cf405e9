#pragma once
// A TCP client connection on a BSD socket: resolve, connect within a time limit,
// send everything, and wait for data with poll() rather than sleeping.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tonecast::platform {

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  enum class Connected { kYes, kNoSocket, kNoConnection };
  // Resolves `host` (a dotted address or a name) and connects to `port`, giving up
  // after `timeout`. On failure the reason is left in error().
  Connected Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);
  bool SendAll(std::string_view data);

  enum class Wait { kReadable, kTimedOut, kFailed };
  Wait WaitReadable(std::chrono::milliseconds timeout);
  // Bytes received, 0 at the end of the stream, -2 when nothing is there yet, -1 on
  // an error.
  std::ptrdiff_t Receive(char* buffer, std::size_t size);

  // errno of the last failure (EINVAL for an unresolvable host).
  int error() const { return error_; }
  void Close();

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The text of an errno value.
std::string ErrorText(int error);

}  // namespace tonecast::platform
