#pragma once
// A CDDB HTTP server on 127.0.0.1 for tests: it records each request and answers
// as the test's script says — a whole answer, silence, one byte a second, or a
// flood of bytes — one connection at a time, on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tonecast::cdaudio::testing {

struct ServerReply {
  enum class Kind { kText, kSilent, kDrip, kFlood } kind = Kind::kText;
  std::string text;               // kText, kDrip: what is sent; kFlood: sent first
  std::size_t flood_bytes = 0;    // kFlood: this many more bytes of filler
};

// "HTTP/1.0 200 OK" header followed by a CDDB body.
inline ServerReply HttpReply(const std::string& body) {
  return {ServerReply::Kind::kText, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body, 0};
}

class LoopbackCddbServer {
 public:
  using Script = std::function<ServerReply(const std::string& request)>;

  explicit LoopbackCddbServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackCddbServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  uint16_t port() const { return port_; }
  std::vector<std::string> requests() const {
    std::lock_guard lock(requests_lock_);
    return requests_;
  }

 private:
  // Waits up to `ms` for the socket, returning early when the server stops.
  bool WaitFor(int fd, short events, int ms) {
    for (int waited = 0; waited < ms && !stop_; waited += 50) {
      pollfd watch{fd, events, 0};
      if (::poll(&watch, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (!stop_) {
      if (!WaitFor(listener_, POLLIN, 1 << 30)) break;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos && WaitFor(client, POLLIN, 5000)) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(requests_lock_);
        requests_.push_back(request);
      }
      Answer(client, script_(request));
      ::close(client);
    }
  }

  void SendAll(int client, const char* data, std::size_t size) {
    while (size > 0 && !stop_) {
      const ssize_t n = ::send(client, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitFor(client, POLLOUT, 30000)) return;
        continue;
      }
      if (n <= 0) return;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  void Answer(int client, const ServerReply& reply) {
    switch (reply.kind) {
      case ServerReply::Kind::kText:
        SendAll(client, reply.text.data(), reply.text.size());
        break;
      case ServerReply::Kind::kSilent:
        // Holds the connection open until the client gives up and closes it.
        while (!stop_) {
          pollfd watch{client, POLLIN, 0};
          if (::poll(&watch, 1, 50) > 0) {
            char byte;
            if (::recv(client, &byte, 1, 0) <= 0) break;
          }
        }
        break;
      case ServerReply::Kind::kDrip:
        for (char c : reply.text) {
          if (::send(client, &c, 1, MSG_NOSIGNAL) != 1) break;
          WaitFor(-1, 0, 1000);  // a second between bytes (poll on no descriptor)
          if (stop_) break;
        }
        break;
      case ServerReply::Kind::kFlood: {
        SendAll(client, reply.text.data(), reply.text.size());
        const std::string filler(65536, 'x');
        for (std::size_t sent = 0; sent < reply.flood_bytes && !stop_; sent += filler.size()) {
          SendAll(client, filler.data(), filler.size());
        }
        break;
      }
    }
  }

  Script script_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex requests_lock_;  // guards requests_
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace tonecast::cdaudio::testing
