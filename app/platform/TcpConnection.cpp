/*
 * Wraps one non-blocking IPv4 stream socket held in fd_. Connect resolves the host, opens the
 * socket and waits for the handshake with poll(). SendAll, WaitReadable and Receive then use that
 * same descriptor. Every failure path stores an errno value in error_ for error() and ErrorText to
 * report, and a failed connect closes the socket so fd_ is -1 again. Receive returns -2 for
 * "nothing yet" rather than blocking, so it is paired with WaitReadable.
 */
#include "app/platform/TcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tonecast::platform {

// Destruction goes through Close, so an open descriptor is released with the object.
TcpConnection::~TcpConnection() { Close(); }

void TcpConnection::Close() {
  // Resetting to -1 makes Close repeatable: a second call, or the destructor after an explicit
  // Close, skips ::close.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TcpConnection::Connected TcpConnection::Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  // Any earlier socket is closed first, so reconnecting an object replaces its connection.
  Close();
  addrinfo hints{};
  // Only IPv4 results are requested, and only the first result is tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // An empty host and every resolver failure are both reported as EINVAL; the resolver's own error
  // code is not kept.
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    error_ = EINVAL;
    return Connected::kNoConnection;
  }
  // The socket is non-blocking from creation, so connect returns EINPROGRESS instead of waiting,
  // and poll can enforce the timeout.
  fd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
  if (fd_ < 0) {
    error_ = errno;
    ::freeaddrinfo(found);
    return Connected::kNoSocket;
  }
  int result = ::connect(fd_, found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  // EINPROGRESS means the handshake is under way; the socket becoming writable signals that it
  // finished, successfully or not.
  if (result != 0 && errno == EINPROGRESS) {
    pollfd watch{fd_, POLLOUT, 0};
    // A timeout of 5000 ms is passed to poll as 5000; a negative count would make poll wait
    // without limit.
    result = ::poll(&watch, 1, static_cast<int>(timeout.count()));
    if (result == 0) {
      error_ = ETIMEDOUT;
      Close();
      return Connected::kNoConnection;
    }
    int socket_error = 0;
    socklen_t length = sizeof socket_error;
    // Writable does not mean connected: SO_ERROR carries the handshake's result, such as
    // ECONNREFUSED, which then becomes error_.
    if (result < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &socket_error, &length) != 0 || socket_error != 0) {
      error_ = result < 0 ? errno : socket_error;
      Close();
      return Connected::kNoConnection;
    }
  } else if (result != 0) {
    error_ = errno;
    Close();
    return Connected::kNoConnection;
  }
  return Connected::kYes;
}

bool TcpConnection::SendAll(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // A full send buffer waits up to 10 seconds for room; a poll error and a poll timeout are both
    // reported as ETIMEDOUT.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watch{fd_, POLLOUT, 0};
      if (::poll(&watch, 1, 10000) <= 0) {
        error_ = ETIMEDOUT;
        return false;
      }
      continue;
    }
    if (sent <= 0) {
      error_ = sent < 0 ? errno : EPIPE;
      return false;
    }
    // A partial send shrinks the view: if 60 of 100 bytes go out, the last 40 are sent on the next
    // pass.
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

TcpConnection::Wait TcpConnection::WaitReadable(std::chrono::milliseconds timeout) {
  pollfd watch{fd_, POLLIN, 0};
  const int result = ::poll(&watch, 1, static_cast<int>(timeout.count()));
  if (result < 0) {
    // An interrupted poll is reported as kTimedOut, not kFailed, and error_ is left unchanged.
    if (errno == EINTR) return Wait::kTimedOut;
    error_ = errno;
    return Wait::kFailed;
  }
  if (result == 0) return Wait::kTimedOut;
  // A hang-up still lets the rest be read; Receive then reports the end.
  return Wait::kReadable;
}

std::ptrdiff_t TcpConnection::Receive(char* buffer, std::size_t size) {
  while (true) {
    const ssize_t received = ::recv(fd_, buffer, size, 0);
    if (received < 0 && errno == EINTR) continue;
    // Because the socket is non-blocking, an empty receive buffer comes back as -2 instead of
    // waiting.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -2;
    if (received < 0) error_ = errno;
    return received;
  }
}

std::string ErrorText(int error) {
  char text[256] = {};
  // This form of strerror_r returns the message pointer, which may point at its own static text
  // rather than at `text`; the message is copied into the string before `text` goes out of scope.
  return std::string(strerror_r(error, text, sizeof text));
}

}  // namespace tonecast::platform
