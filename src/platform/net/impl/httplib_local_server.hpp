#pragma once
// The `LocalServer` on cpp-httplib: binds synchronously, serves on a
// background thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/error.hpp"
#include "platform/net/local_server.hpp"

namespace vl::net::impl {

class TrackingServer;

class HttplibLocalServer final : public LocalServer {
 public:
  static vl::Result<std::unique_ptr<LocalServer>> Create(const LocalServerOptions& options);
  explicit HttplibLocalServer(const LocalServerOptions& options);
  ~HttplibLocalServer() override;

  vl::Status Start(const std::string& host, int port, RequestHandler handler) override;
  [[nodiscard]] int port() const override;
  void Stop() override;

 private:
  vl::Status start_locked(const std::string& host, int port, RequestHandler handler);

  LocalServerOptions options_;
  std::mutex mutex_;  // orders Start and Stop
  std::unique_ptr<TrackingServer> server_;
  std::thread thread_;
  // Read without the lock: a handler may ask while Stop waits for it.
  std::atomic<int> port_{0};
};

}  // namespace vl::net::impl
