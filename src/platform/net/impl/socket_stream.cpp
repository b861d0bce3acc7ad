/*
 * Gives the HTTP server buffered reads and time-limited waits over one connected socket. read
 * hands out bytes from an internal buffer and calls fill_buffer when it is empty; fill_buffer
 * waits as long as read_wait allows, then receives once. Between begin_request and end_request, a
 * deadline and a byte budget also apply to reads, and cut_short_ records that one of these waits
 * or the budget failed.
 */
#include "platform/net/impl/socket_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vl::net::impl {

namespace {

// True means only that the next call will not block: poll also reports a hang-up or socket error,
// which recv or send then returns.
bool wait_for(int sock, short events, std::chrono::milliseconds timeout) {
  pollfd pfd{.fd = sock, .events = events, .revents = 0};
  int rc;
  do {
    rc = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

void describe(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

void SocketStream::begin_request(std::chrono::steady_clock::time_point deadline, std::size_t max_bytes) {
  limited_ = true;
  cut_short_ = false;
  deadline_ = deadline;
  bytes_left_ = max_bytes;
}

std::chrono::milliseconds SocketStream::read_wait() const {
  if (!limited_) return timeout_;
  // Rounded up so that zero means the deadline has passed: 300 microseconds left still gives 1 ms,
  // while 8 s left under a 5 s timeout gives 5 s.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), timeout_);
}

// Buffered bytes are checked first because poll cannot see what recv already took from the socket.
bool SocketStream::is_readable() const { return buffer_begin_ < buffer_end_ || wait_for(sock_, POLLIN, read_wait()); }

bool SocketStream::is_writable() const { return wait_for(sock_, POLLOUT, timeout_); }

ssize_t SocketStream::fill_buffer() {
  // The zero check comes first because poll succeeds even with no time left when data is waiting,
  // so a steadily sending peer would outlast the deadline.
  if (read_wait().count() == 0 || !is_readable()) {
    cut_short_ = limited_;
    return -1;
  }
  ssize_t n;
  do {
    n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return n;
  buffer_begin_ = 0;
  buffer_end_ = static_cast<std::size_t>(n);
  return n;
}

ssize_t SocketStream::read(char* ptr, size_t size) {
  if (limited_ && bytes_left_ == 0) {
    cut_short_ = true;
    return -1;
  }
  if (buffer_begin_ == buffer_end_) {
    if (ssize_t n = fill_buffer(); n <= 0) return n;
  }
  std::size_t count = std::min(size, buffer_end_ - buffer_begin_);
  if (limited_) {
    // With 100 bytes asked for, 40 buffered and 25 left in the budget, 25 are copied and 15 stay
    // buffered.
    count = std::min(count, bytes_left_);
    bytes_left_ -= count;
  }
  std::memcpy(ptr, buffer_.data() + buffer_begin_, count);
  buffer_begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t SocketStream::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  ssize_t n;
  do {
    n = ::send(sock_, ptr, size, MSG_NOSIGNAL);  // a vanished peer is an error, not a signal
  } while (n < 0 && errno == EINTR);
  return n;
}

void SocketStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) describe(addr, ip, port);
}

void SocketStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) describe(addr, ip, port);
}

}  // namespace vl::net::impl
