#pragma once
// An httplib::Server that knows its open connections, so that closing it
// also cuts idle keep-alive connections and half-sent requests at once
// instead of waiting for their time limits.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

namespace vl::net::impl {

class TrackingServer final : public httplib::Server {
 public:
  explicit TrackingServer(std::chrono::milliseconds connection_timeout) : connection_timeout_(connection_timeout) {}

  // Refuses further connections and shuts down every open one; a handler
  // still running finishes, but its answer goes nowhere.
  void close_connections();

 private:
  // Replaces httplib's per-connection loop (called on a pool thread).
  bool process_and_close_socket(socket_t sock) override;
  bool serve(socket_t sock);

  std::chrono::milliseconds connection_timeout_;
  std::mutex mutex_;
  std::set<socket_t> open_;
  std::atomic<bool> closing_{false};
};

}  // namespace vl::net::impl
