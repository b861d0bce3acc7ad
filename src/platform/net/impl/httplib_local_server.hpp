#pragma once
// The `LocalServer` on cpp-httplib: binds synchronously, serves on
// background threads, one listener per address of the host name.
//
// Also here: the parsing of the request's query the way HTML forms encode it.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/net/impl/tracking_server.hpp"
#include "platform/net/local_server.hpp"

namespace vl::net::impl {

// The server on cpp-httplib.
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

// Parsing of URL query strings the way HTML forms encode them.

// Decodes %XX escapes, and "+" as a blank; none when an escape is malformed.
std::optional<std::string> decode_query_component(std::string_view text);

// Splits "a=1&b=2&a=3" into its pairs in order, every occurrence kept. A name
// without "=" has an empty value; empty pieces are skipped; a piece holding
// ";" or a malformed escape is dropped rather than guessed at.
std::vector<QueryParam> parse_query(std::string_view raw);

}  // namespace vl::net::impl
