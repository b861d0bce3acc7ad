#include "platform/net/impl/httplib_local_server.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/net/impl/tracking_server.hpp"
#include "platform/text/strings.hpp"

namespace vl::net::impl {
namespace {

// Matches every path, also one with a decoded line break.
constexpr const char* kAnyPath = R"([\s\S]*)";

ServerRequest to_server_request(const httplib::Request& req) {
  ServerRequest out{.method = req.method, .path = req.path, .raw_query = {}, .host = {}, .query = {}};
  if (auto mark = req.target.find('?'); mark != std::string::npos) {
    out.raw_query = req.target.substr(mark + 1);
  }
  out.query = parse_query(out.raw_query);
  // A request with more than one Host is malformed: it gets none.
  if (req.get_header_value_count("Host") == 1) out.host = req.get_header_value("Host");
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

struct Address {
  std::string text;  // numeric
  int family = AF_INET;
};

// Every address `host` resolves to, in the resolver's order, each once: a
// browser may try any of them for the host name, and none may be left for
// another user to bind.
vl::Result<std::vector<Address>> resolve(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
    return vl::fail("cannot listen on " + address_text(host, port) + ": " + ::gai_strerror(rc));
  }
  std::vector<Address> out;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    char text[NI_MAXHOST] = "";
    if (::getnameinfo(ai->ai_addr, ai->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    Address a{text, ai->ai_family};
    bool seen = false;
    for (const Address& b : out) seen = seen || b.text == a.text;
    if (!seen) out.push_back(std::move(a));
  }
  ::freeaddrinfo(found);
  if (out.empty()) return vl::fail("cannot listen on " + address_text(host, port) + ": no address");
  return out;
}

// The system lacks this address or its family (no IPv6, say): not a
// failure of the server.
bool address_missing(int err) { return err == EADDRNOTAVAIL || err == EAFNOSUPPORT; }

}  // namespace

vl::Result<std::unique_ptr<LocalServer>> HttplibLocalServer::create(const LocalServerOptions& options) {
  try {
    return std::unique_ptr<LocalServer>(new HttplibLocalServer(options));
  } catch (const std::exception& e) {
    return vl::fail(std::string("cannot create the local server: ") + e.what());
  }
}

HttplibLocalServer::HttplibLocalServer(const LocalServerOptions& options) : options_(options) {}

HttplibLocalServer::~HttplibLocalServer() { stop(); }

vl::Status HttplibLocalServer::start(const std::string& host, int port, RequestHandler handler) {
  std::lock_guard lock(mutex_);
  if (!listeners_.empty()) return vl::fail("local server on " + address_text(host, port_.load()) + " already started");
  try {
    return start_locked(host, port, std::move(handler));
  } catch (const std::exception& e) {
    stop_locked();
    return vl::fail("cannot listen on " + address_text(host, port) + ": " + e.what());
  }
}

vl::Status HttplibLocalServer::start_locked(const std::string& host, int port, RequestHandler handler) {
  VL_TRY_ASSIGN(const std::vector<Address> addresses, resolve(host, port));
  const auto serve = adapt(std::move(handler));
  int bound = 0;
  for (const Address& address : addresses) {
    auto listening = listen_on(address.text, address.family, bound != 0 ? bound : port, serve);
    if (!listening) {
      stop_locked();
      return vl::fail(listening.error());
    }
    if (bound == 0) bound = *listening;
  }
  if (bound == 0) return vl::fail("cannot listen on " + address_text(host, port) + ": no usable address");
  port_ = bound;
  return {};
}

vl::Result<int> HttplibLocalServer::listen_on(const std::string& address, int family, int port,
                                              const httplib::Server::Handler& serve) {
  auto server = std::make_unique<TrackingServer>(options_);
  server->Get(kAnyPath, serve).Post(kAnyPath, serve).Put(kAnyPath, serve);
  server->Patch(kAnyPath, serve).Delete(kAnyPath, serve).Options(kAnyPath, serve);
  server->set_socket_options(reuse_address);
  server->set_address_family(family);

  errno = 0;
  int bound = port == 0 ? server->bind_to_any_port(address) : (server->bind_to_port(address, port) ? port : -1);
  if (bound < 0) {
    int cause = errno;
    if (address_missing(cause)) return 0;
    const std::string target = address_text(address, port);
    if (cause == 0) return vl::fail("cannot listen on " + target);
    return vl::fail(vl::os_error("cannot listen on", target, cause));
  }
  TrackingServer* raw = server.get();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([raw, finished] {
    raw->listen_after_bind();
    *finished = true;
  });
  // Stop() relies on the accept loop running: httplib's stop() does nothing
  // before that point.
  while (!raw->is_running() && !*finished) std::this_thread::yield();
  if (*finished) {
    thread.join();
    return vl::fail("cannot serve on " + address_text(address, bound));
  }
  listeners_.push_back(Listener{std::move(server), std::move(thread)});
  return bound;
}

int HttplibLocalServer::port() const { return port_; }

void HttplibLocalServer::stop() {
  std::lock_guard lock(mutex_);
  stop_locked();
}

void HttplibLocalServer::stop_locked() {
  for (Listener& l : listeners_) {
    l.server->close_connections();
    l.server->stop();
  }
  for (Listener& l : listeners_) {
    if (l.thread.joinable()) l.thread.join();  // ends once running handlers have returned
  }
  listeners_.clear();
  port_ = 0;
}

namespace {}  // namespace

std::optional<std::string> decode_query_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      out.push_back(c);
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = text::hex_digit_value(text[i + 1]);
      int lo = text::hex_digit_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
  }
  return out;
}

std::vector<QueryParam> parse_query(std::string_view raw) {
  std::vector<QueryParam> params;
  while (!raw.empty()) {
    auto amp = raw.find('&');
    std::string_view piece = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    if (piece.empty() || piece.find(';') != std::string_view::npos) continue;
    auto eq = piece.find('=');
    std::string_view name = piece.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    auto decoded_name = decode_query_component(name);
    auto decoded_value = decode_query_component(value);
    if (!decoded_name || !decoded_value) continue;
    params.push_back({std::move(*decoded_name), std::move(*decoded_value)});
  }
  return params;
}

}  // namespace vl::net::impl

namespace vl::net {

// Declared with the interface (platform/net/local_server.hpp), defined beside
// the one server it makes.
vl::Result<std::unique_ptr<LocalServer>> new_local_server(const LocalServerOptions& options) {
  return impl::HttplibLocalServer::create(options);
}

}  // namespace vl::net
