#include "fake_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <tuple>

namespace vl::net::testing {

namespace {

// Binds a fresh socket to 127.0.0.1 on a free port; returns the fd and port.
std::pair<int, int> bind_loopback() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which asks the kernel for a free one; getsockname then writes the chosen
  // port back into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ADD_FAILURE() << "cannot bind a loopback socket";
    // The descriptor may be open even on failure, so it is returned and the caller still has to
    // close it.
    return {fd, 0};
  }
  return {fd, ntohs(addr.sin_port)};
}

}  // namespace

std::vector<std::string> RecordedRequest::values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& h : headers) {
    if (strcasecmp(h.name.c_str(), name.c_str()) == 0) out.push_back(h.value);
  }
  return out;
}

FakeHttpServer::FakeHttpServer(Responder responder)
    : FakeHttpServer(std::make_unique<httplib::Server>(), std::move(responder)) {}

FakeHttpServer::FakeHttpServer(std::unique_ptr<httplib::Server> server, Responder responder)
    : server_(std::move(server)), responder_(std::move(responder)) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec{req.method, req.target, req.body, {}, req.remote_port};
    for (const auto& [name, value] : req.headers) rec.headers.push_back({name, value});
    {
      // Handlers run on httplib's worker threads while the test thread may call requests(). The
      // lock ends before the responder runs, so a slow answer does not hold up readers.
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(rec));
    }
    if (responder_) {
      responder_(req, res);
    } else {
      res.set_content("ok", "text/plain");
    }
  };
  // [\s\S] also matches line breaks, which a plain dot would not, so any path reaches the handler.
  const char* any = R"([\s\S]*)";
  server_->Get(any, handle).Post(any, handle).Put(any, handle).Patch(any, handle);
  server_->Delete(any, handle).Options(any, handle);
  server_->set_keep_alive_timeout(1);  // lets the destructor finish soon
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    ADD_FAILURE() << "fake server cannot bind";
    return;
  }
  // The port is bound before the thread starts and is therefore known to url(). The wait below
  // keeps a test from sending, or the destructor from stopping the server, before it runs.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

FakeHttpServer::~FakeHttpServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeHttpServer::url(const std::string& path, bool tls) const {
  return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int unused_port() {
  auto [fd, port] = bind_loopback();
  if (fd >= 0) ::close(fd);
  return port;
}

SilentListener::SilentListener() {
  std::tie(fd_, port_) = bind_loopback();
  if (fd_ >= 0 && ::listen(fd_, 16) != 0) ADD_FAILURE() << "cannot listen";
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

RawCaptureServer::RawCaptureServer() {
  std::tie(fd_, port_) = bind_loopback();
  if (fd_ < 0 || ::listen(fd_, 4) != 0) {
    ADD_FAILURE() << "cannot listen";
    return;
  }
  thread_ = std::thread([this] {
    int conn = ::accept(fd_, nullptr, nullptr);
    if (conn < 0) return;
    char buf[4096];
    std::string got;
    auto end = std::string::npos;
    // The search covers all bytes so far, so a blank line split between two recv calls is still
    // found. If the peer closes first, end stays npos and the partial head is kept.
    while ((end = got.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    head_ = got.substr(0, end == std::string::npos ? got.size() : end + 4);
    // Drains an announced body, so that closing does not reset the peer.
    std::size_t length = 0;
    if (auto at = head_.find("\r\nContent-Length: "); at != std::string::npos) {
      // 18 is the length of "\r\nContent-Length: ", and stoul stops at the line end after the
      // digits.
      length = std::stoul(head_.substr(at + 18));
    }
    // Body bytes that came in together with the head already count towards the length.
    for (std::size_t have = got.size() - head_.size(); have < length;) {
      ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    const char reply[] = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    (void)::send(conn, reply, sizeof reply - 1, MSG_NOSIGNAL);
    ::close(conn);
  });
}

RawCaptureServer::~RawCaptureServer() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes an accept still waiting
  if (thread_.joinable()) thread_.join();
  // Closed only after the join, since the thread may still be using the descriptor in accept.
  if (fd_ >= 0) ::close(fd_);
}

std::string RawCaptureServer::head() {
  // Joining makes head_ readable without a lock. The joinable test allows repeated calls and the
  // destructor's own join.
  if (thread_.joinable()) thread_.join();
  return head_;
}

}  // namespace vl::net::testing
