#pragma once
// An in-process HTTP(S) server on 127.0.0.1 with a free port, recording
// every request it receives; the test decides the answers.

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/http_client.hpp"

namespace vl::net::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // as on the request line
  std::string body;
  std::vector<HttpHeader> headers;  // grouped by name, each name's values in order
  int remote_port = 0;

  // Every value sent under `name` (any letter case), in order.
  [[nodiscard]] std::vector<std::string> values(const std::string& name) const;
};

class FakeHttpServer {
 public:
  using Responder = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Plain HTTP, answering 200 "ok" unless told otherwise.
  explicit FakeHttpServer(Responder responder = {});
  // Any httplib server, for instance an SSLServer.
  FakeHttpServer(std::unique_ptr<httplib::Server> server, Responder responder);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (or "https://..." when `tls`).
  [[nodiscard]] std::string url(const std::string& path = "/", bool tls = false) const;
  [[nodiscard]] std::vector<RecordedRequest> requests() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  Responder responder_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int unused_port();

// A socket listening on 127.0.0.1 that never accepts: connections complete
// in the kernel and then hear nothing.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  [[nodiscard]] int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Accepts one connection on 127.0.0.1, reads one request head (through the
// blank line) and answers 204, keeping the bytes exactly as they arrived.
class RawCaptureServer {
 public:
  RawCaptureServer();
  ~RawCaptureServer();
  RawCaptureServer(const RawCaptureServer&) = delete;
  RawCaptureServer& operator=(const RawCaptureServer&) = delete;
  [[nodiscard]] int port() const { return port_; }
  // Waits for the request and returns its head.
  std::string head();

 private:
  int fd_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

}  // namespace vl::net::testing
