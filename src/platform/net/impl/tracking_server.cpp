#include "platform/net/impl/tracking_server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/impl/socket_stream.hpp"

namespace vl::net::impl {

namespace {

// Requests served on one connection before it is closed.
constexpr int kRequestsPerConnection = 100;

}  // namespace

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
    ok = serve(sock);
    std::lock_guard lock(mutex_);
    open_.erase(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

bool TrackingServer::serve(socket_t sock) {
  SocketStream stream(sock, connection_timeout_);
  bool ok = false;
  for (int left = kRequestsPerConnection; left > 0; --left) {
    if (!stream.is_readable() || closing_) break;
    bool closed = false;
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed) break;
  }
  return ok;
}

}  // namespace vl::net::impl
