#include "platform/net/impl/tracking_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/net/impl/socket_stream.hpp"

namespace vl::net::impl {

namespace {

// Requests served on one connection before it is closed.
constexpr int kRequestsPerConnection = 100;
// Room for a request's line and headers, beyond its body.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// After a request cut short, what the peer still sends is read and dropped
// for a moment, so that closing does not reset the connection before the
// peer has read the answer (413) already sent.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 1024 * 1024;

void linger(socket_t sock) {
  ::shutdown(sock, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + kLingerTime;
  char buf[4096];
  for (std::size_t dropped = 0; dropped < kLingerBytes;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd pfd{.fd = sock, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return;
    ssize_t n = ::recv(sock, buf, sizeof buf, 0);
    if (n <= 0) return;
    dropped += static_cast<std::size_t>(n);
  }
}

}  // namespace

TrackingServer::TrackingServer(const LocalServerOptions& options)
    : connection_timeout_(options.connection_timeout),
      request_time_limit_(options.request_time_limit),
      max_request_bytes_(kMaxHeadBytes + options.max_body_bytes) {
  const std::size_t threads = std::max<std::size_t>(options.threads, 1);
  new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  set_payload_max_length(options.max_body_bytes);
}

void TrackingServer::close_connections() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  // Only shut down here: each socket is closed by its own thread, after it
  // left `open_`, so a descriptor number is never reused under our feet.
  for (socket_t sock : open_) ::shutdown(sock, SHUT_RDWR);
}

bool TrackingServer::process_and_close_socket(socket_t sock) {
  bool accepted;
  {
    std::lock_guard lock(mutex_);
    accepted = !closing_;
    if (accepted) open_.insert(sock);
  }
  bool ok = false;
  if (accepted) {
    bool cut_short = false;
    ok = serve(sock, cut_short);
    if (cut_short && !closing_) linger(sock);
    std::lock_guard lock(mutex_);
    open_.erase(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

bool TrackingServer::serve(socket_t sock, bool& cut_short) {
  SocketStream stream(sock, connection_timeout_);
  bool ok = false;
  for (int left = kRequestsPerConnection; left > 0; --left) {
    if (!stream.is_readable() || closing_) break;
    // Once a request begins, all of it must come soon and not be large.
    stream.begin_request(std::chrono::steady_clock::now() + request_time_limit_, max_request_bytes_);
    bool closed = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    cut_short = stream.cut_short();
    stream.end_request();
    // The rest of a request cut short is still on its way: not a request.
    if (!ok || closed || cut_short) break;
  }
  return ok;
}

}  // namespace vl::net::impl
