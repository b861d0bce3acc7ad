// The login redirect server: binding, the handler's view of requests, and
// closing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/impl/curl_client.hpp"
#include "platform/net/impl/httplib_local_server.hpp"

namespace vl::net {
namespace {

std::unique_ptr<LocalServer> make_server(const LocalServerOptions& options = {}) {
  auto server = impl::HttplibLocalServer::Create(options);
  EXPECT_TRUE(server);
  return server ? std::move(*server) : nullptr;
}

std::unique_ptr<HttpClient> make_client() {
  auto client = impl::CurlHttpClient::Create({});
  EXPECT_TRUE(client);
  return client ? std::move(*client) : nullptr;
}

std::string base_url(const LocalServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

// Records what the handler saw and answers with a fixed page.
struct Recorder {
  std::mutex mutex;
  std::vector<ServerRequest> seen;

  RequestHandler handler() {
    return [this](const ServerRequest& request) {
      std::lock_guard lock(mutex);
      seen.push_back(request);
      return ServerReply{.status = 200, .content_type = "text/html; charset=utf-8", .body = "<h1>done</h1>"};
    };
  }
};

// A plain TCP connection to 127.0.0.1:port, for talking raw HTTP.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  [[nodiscard]] bool connected() const { return connected_; }
  bool send_text(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Reads until `marker` arrived or the peer closed; a generous poll guards
  // against hanging the test run if the server never answers.
  std::string read_until(const std::string& marker) {
    std::string got;
    while (got.find(marker) == std::string::npos) {
      pollfd pfd{.fd = fd_, .events = POLLIN, .revents = 0};
      if (::poll(&pfd, 1, 30000) <= 0) break;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // True when the peer closed (EOF or reset) within the guard time.
  bool closed_by_peer() {
    read_until(std::string(1, '\0') + "never");
    return closed_;
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

TEST(LocalServer, HandlerSeesPathRawQueryAndParamsInOrder) {
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->Start("127.0.0.1", 0, recorder.handler()));
  ASSERT_GT(server->port(), 0);
  auto client = make_client();
  HttpResponse response;
  const std::string query = "state=s1&code=c%2F1&state=s2&scope=a+b%20c&empty=&flag&bad=%zz&x;y=1";
  ASSERT_TRUE(client->Send({.method = "GET", .url = base_url(*server) + "/callback?" + query}, response));

  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<h1>done</h1>");
  std::lock_guard lock(recorder.mutex);
  ASSERT_EQ(recorder.seen.size(), 1U);
  const ServerRequest& seen = recorder.seen[0];
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.path, "/callback");
  EXPECT_EQ(seen.raw_query, query);
  const std::vector<QueryParam> expected = {{"state", "s1"},    {"code", "c/1"}, {"state", "s2"},
                                            {"scope", "a b c"}, {"empty", ""},   {"flag", ""}};
  EXPECT_EQ(seen.query, expected);
}

TEST(LocalServer, EveryMethodAndPathReachesTheOneHandler) {
  const std::pair<std::string, std::string> requests[] = {{"GET", "/"},      {"GET", "/favicon.ico"}, {"POST", "/"},
                                                          {"PUT", "/a/b"},   {"PATCH", "/p"},         {"DELETE", "/d"},
                                                          {"OPTIONS", "/o"}, {"HEAD", "/h"}};
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->Start("127.0.0.1", 0, recorder.handler()));
  auto client = make_client();
  for (const auto& [method, path] : requests) {
    HttpResponse response;
    ASSERT_TRUE(client->Send({.method = method, .url = base_url(*server) + path, .body = ""}, response));
    EXPECT_EQ(response.status, 200) << method << " " << path;
    auto type = std::find_if(response.headers.begin(), response.headers.end(),
                             [](const HttpHeader& h) { return h.name == "Content-Type"; });
    ASSERT_NE(type, response.headers.end());
    EXPECT_EQ(type->value, "text/html; charset=utf-8");
  }
  std::lock_guard lock(recorder.mutex);
  ASSERT_EQ(recorder.seen.size(), std::size(requests));
  for (std::size_t i = 0; i < std::size(requests); ++i) {
    EXPECT_EQ(recorder.seen[i].method, requests[i].first);
    EXPECT_EQ(recorder.seen[i].path, requests[i].second);
  }
}

TEST(LocalServer, HostNameLocalhostIsServed) {
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->Start("localhost", 0, recorder.handler()));
  auto client = make_client();
  HttpResponse response;
  const std::string url = "http://localhost:" + std::to_string(server->port()) + "/?code=1";
  ASSERT_TRUE(client->Send({.method = "GET", .url = url}, response));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<h1>done</h1>");
}

TEST(LocalServer, FailingHandlerGivesServerError) {
  auto server = make_server();
  ASSERT_TRUE(
      server->Start("127.0.0.1", 0, [](const ServerRequest&) -> ServerReply { throw std::runtime_error("boom"); }));
  auto client = make_client();
  HttpResponse response;
  ASSERT_TRUE(client->Send({.method = "GET", .url = base_url(*server) + "/"}, response));
  EXPECT_EQ(response.status, 500);
}

TEST(LocalServer, TakenPortFailsAtOnceNamingTheAddress) {
  int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(blocker, 4), 0);
  ASSERT_EQ(::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);

  Recorder recorder;
  auto server = make_server();
  auto started = server->Start("127.0.0.1", port, recorder.handler());
  ::close(blocker);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(),
            "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  EXPECT_EQ(server->port(), 0);
}

TEST(LocalServer, SecondStartIsRefused) {
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->Start("127.0.0.1", 0, recorder.handler()));
  EXPECT_FALSE(server->Start("127.0.0.1", 0, recorder.handler()));
}

TEST(LocalServer, StopClosesIdleAndHalfSentConnectionsAndFreesThePort) {
  // Connection time limits beyond the read guard of RawConnection: only Stop
  // can end these connections in time.
  auto server = make_server({.connection_timeout = std::chrono::seconds(90)});
  Recorder recorder;
  ASSERT_TRUE(server->Start("127.0.0.1", 0, recorder.handler()));
  const int port = server->port();

  RawConnection idle(port);  // kept alive after one answer
  ASSERT_TRUE(idle.connected());
  ASSERT_TRUE(idle.send_text("GET /first HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  ASSERT_NE(idle.read_until("<h1>done</h1>").find("200 OK"), std::string::npos);
  RawConnection half(port);  // request never finished
  ASSERT_TRUE(half.connected());
  ASSERT_TRUE(half.send_text("GET /second HTTP/1.1\r\nHost: local"));

  std::thread stopper([&] { server->Stop(); });
  EXPECT_TRUE(idle.closed_by_peer());
  EXPECT_TRUE(half.closed_by_peer());
  stopper.join();
  server->Stop();  // idempotent

  auto again = make_server();
  EXPECT_TRUE(again->Start("127.0.0.1", port, recorder.handler()));
}

}  // namespace
}  // namespace vl::net
