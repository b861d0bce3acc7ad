#pragma once
// A small HTTP server on a local address, used to receive the browser's
// redirect at the end of a login. One handler serves every path and method;
// requests are served on background threads.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::net {

struct QueryParam {
  std::string name;
  std::string value;

  bool operator==(const QueryParam&) const = default;
};

struct ServerRequest {
  std::string method;
  std::string path;       // percent-decoded
  std::string raw_query;  // as sent, without the "?"
  std::string host;       // the Host header as sent; empty when absent or repeated
  // The query parsed as a form: "+" and %XX decoded, every occurrence of a
  // name kept in order; pairs that do not decode (or hold ";") are dropped.
  std::vector<QueryParam> query;
};

struct ServerReply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
};

// Runs on a server thread; several may run at once. It must return soon
// after `Stop()` is called (Stop waits for handlers in progress).
using RequestHandler = std::function<ServerReply(const ServerRequest&)>;

struct LocalServerOptions {
  // How long a connection may stay idle between requests, or stall while a
  // request is being read or an answer written.
  std::chrono::seconds connection_timeout{5};
  // The whole of one request must arrive within this, however slowly it
  // trickles in.
  std::chrono::milliseconds request_time_limit{std::chrono::seconds(10)};
  // A larger request body is answered 413 (Payload Too Large) unread.
  std::size_t max_body_bytes = 8 * 1024;
  // Requests served at once: room enough that a few slow or idle
  // connections cannot hold back the one that matters.
  std::size_t threads = 64;
};

class LocalServer {
 public:
  virtual ~LocalServer() = default;  // stops the server

  // Binds host:port on every address the host name resolves to (port 0
  // picks a free one, the same on each) and serves in the background. Fails
  // at once, naming the address, when the port cannot be bound on one of
  // them; an address of a family the system lacks is left out.
  virtual vl::Status start(const std::string& host, int port, RequestHandler handler) = 0;
  // The bound port once started, else 0.
  [[nodiscard]] virtual int port() const = 0;
  // Closes the listener and every open connection, then waits only for
  // handlers already running. Idempotent.
  virtual void stop() = 0;
};

// Makes a server on cpp-httplib (defined in impl/httplib_local_server.cpp).
vl::Result<std::unique_ptr<LocalServer>> new_local_server(const LocalServerOptions& options = {});

}  // namespace vl::net
