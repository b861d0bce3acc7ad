#pragma once
// The `LocalServer` on cpp-httplib: binds synchronously, serves on
// background threads, one listener per address of the host name.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/net/impl/tracking_server.hpp"
#include "platform/net/local_server.hpp"

namespace vl::net::impl {

class HttplibLocalServer final : public LocalServer {
 public:
  static vl::Result<std::unique_ptr<LocalServer>> create(const LocalServerOptions& options);
  explicit HttplibLocalServer(const LocalServerOptions& options);
  ~HttplibLocalServer() override;

  vl::Status start(const std::string& host, int port, RequestHandler handler) override;
  [[nodiscard]] int port() const override;
  void stop() override;

 private:
  // One bound address and the thread serving it.
  struct Listener {
    std::unique_ptr<TrackingServer> server;
    std::thread thread;
  };

  vl::Status start_locked(const std::string& host, int port, RequestHandler handler);
  // Binds `address` (numeric, of `family`) and starts serving it; the port
  // bound, or 0 when the system lacks the address or its family.
  vl::Result<int> listen_on(const std::string& address, int family, int port, const httplib::Server::Handler& serve);
  void stop_locked();

  LocalServerOptions options_;
  std::mutex mutex_;  // orders Start and Stop
  std::vector<Listener> listeners_;
  // Read without the lock: a handler may ask while Stop waits for it.
  std::atomic<int> port_{0};
};

}  // namespace vl::net::impl
