#pragma once
// An httplib::Server that knows its open connections, so that closing it
// also cuts idle keep-alive connections and half-sent requests at once
// instead of waiting for their time limits.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "platform/net/local_server.hpp"

namespace vl::net::impl {

class TrackingServer final : public httplib::Server {
 public:
  explicit TrackingServer(const LocalServerOptions& options);

  // Refuses further connections and shuts down every open one; a handler
  // still running finishes, but its answer goes nowhere.
  void close_connections();

 private:
  // Replaces httplib's per-connection loop (called on a pool thread).
  bool process_and_close_socket(socket_t sock) override;
  // Serves the requests of one connection; `cut_short` tells whether the
  // last was cut off at its deadline or size limit.
  bool serve(socket_t sock, bool& cut_short);

  std::chrono::milliseconds connection_timeout_;
  std::chrono::milliseconds request_time_limit_;
  std::size_t max_request_bytes_;
  std::mutex mutex_;
  std::set<socket_t> open_;
  std::atomic<bool> closing_{false};
};

}  // namespace vl::net::impl
