#include "platform/net/impl/httplib_local_server.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/net/impl/query_parse.hpp"
#include "platform/net/impl/tracking_server.hpp"

namespace vl::net::impl {

namespace {

// Matches every path, also one with a decoded line break.
constexpr const char* kAnyPath = R"([\s\S]*)";

ServerRequest to_server_request(const httplib::Request& req) {
  ServerRequest out{.method = req.method, .path = req.path, .raw_query = {}, .query = {}};
  if (auto mark = req.target.find('?'); mark != std::string::npos) {
    out.raw_query = req.target.substr(mark + 1);
  }
  out.query = parse_query(out.raw_query);
  return out;
}

// One handler object shared by every method's route, so that state it
// carries is not copied per route.
httplib::Server::Handler adapt(RequestHandler handler) {
  auto shared = std::make_shared<RequestHandler>(std::move(handler));
  return [shared](const httplib::Request& req, httplib::Response& res) {
    ServerReply reply;
    try {
      reply = (*shared)(to_server_request(req));
    } catch (...) {
      // The handler comes from the program; nothing may escape this thread.
      reply = ServerReply{.status = 500, .content_type = "text/plain; charset=utf-8", .body = "internal error\n"};
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
  };
}

// Address reuse lets a new login bind the port while old connections of an
// earlier one linger in TIME_WAIT; port sharing with a live listener (which
// httplib's default would allow) is not wanted.
void reuse_address(socket_t sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string address_text(const std::string& host, int port) {
  bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

vl::Result<std::unique_ptr<LocalServer>> HttplibLocalServer::Create(const LocalServerOptions& options) {
  try {
    return std::unique_ptr<LocalServer>(new HttplibLocalServer(options));
  } catch (const std::exception& e) {
    return vl::fail(std::string("cannot create the local server: ") + e.what());
  }
}

HttplibLocalServer::HttplibLocalServer(const LocalServerOptions& options) : options_(options) {}

HttplibLocalServer::~HttplibLocalServer() { Stop(); }

vl::Status HttplibLocalServer::Start(const std::string& host, int port, RequestHandler handler) {
  std::lock_guard lock(mutex_);
  if (server_) return vl::fail("local server on " + address_text(host, port_.load()) + " already started");
  try {
    return start_locked(host, port, std::move(handler));
  } catch (const std::exception& e) {
    server_.reset();
    return vl::fail("cannot listen on " + address_text(host, port) + ": " + e.what());
  }
}

vl::Status HttplibLocalServer::start_locked(const std::string& host, int port, RequestHandler handler) {
  auto server = std::make_unique<TrackingServer>(options_.connection_timeout);
  auto serve = adapt(std::move(handler));
  server->Get(kAnyPath, serve).Post(kAnyPath, serve).Put(kAnyPath, serve);
  server->Patch(kAnyPath, serve).Delete(kAnyPath, serve).Options(kAnyPath, serve);
  server->set_socket_options(reuse_address);
  server->set_address_family(host.find(':') != std::string::npos ? AF_INET6 : AF_INET);

  errno = 0;
  int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    int cause = errno;
    std::string text = "cannot listen on " + address_text(host, port);
    return vl::fail(cause != 0 ? text + ": " + std::strerror(cause) : text);
  }
  TrackingServer* raw = server.get();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([raw, finished] {
    raw->listen_after_bind();
    *finished = true;
  });
  // Stop() relies on the accept loop running: httplib's stop() does nothing
  // before that point.
  while (!raw->is_running() && !*finished) std::this_thread::yield();
  if (*finished) {
    thread_.join();
    return vl::fail("cannot serve on " + address_text(host, bound));
  }
  server_ = std::move(server);
  port_ = bound;
  return {};
}

int HttplibLocalServer::port() const { return port_; }

void HttplibLocalServer::Stop() {
  std::lock_guard lock(mutex_);
  if (!server_) return;
  server_->close_connections();
  server_->stop();
  if (thread_.joinable()) thread_.join();  // ends once running handlers have returned
  server_.reset();
  port_ = 0;
}

}  // namespace vl::net::impl
