// The login redirect server: binding, the handler's view of requests, and
// closing; and query strings as it parses them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <netdb.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/impl/curl_client.hpp"
#include "platform/net/impl/httplib_local_server.hpp"

namespace vl::net {
namespace {

// Runs a real LocalServer on loopback and checks what its handler is given, how it answers, and
// when it cuts or closes connections. Well-formed requests mostly go through the curl client,
// while RawConnection writes bytes by hand for requests that are unfinished, oversized or oddly
// headed. A Recorder supplies the handler and keeps the requests it got, which a test reads under
// the recorder's mutex after the answer or the close has arrived. A server has to be started
// before its port is used, since most tests ask for port 0 and read the real number back.
std::unique_ptr<LocalServer> make_server(const LocalServerOptions& options = {}) {
  auto server = impl::HttplibLocalServer::create(options);
  EXPECT_TRUE(server);
  return server ? std::move(*server) : nullptr;
}

// Like make_server, records a failed create as a test failure and returns null instead of a
// client.
std::unique_ptr<HttpClient> make_plain_client() {
  auto client = impl::CurlHttpClient::create({});
  EXPECT_TRUE(client);
  return client ? std::move(*client) : nullptr;
}

// Needs a started server, because port() gives the real number only after start() has bound it.
std::string base_url(const LocalServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

// Records what the handler saw and answers with a fixed page.
struct Recorder {
  // Guards `seen`, which the handler fills while the server is running; tests take it too before
  // they look at the list.
  std::mutex mutex;
  std::vector<ServerRequest> seen;

  // The returned handler keeps a pointer to this Recorder, so the Recorder must outlive the last
  // request the server may pass to it. The page it answers with doubles as the marker that tests
  // wait for in the raw answer.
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
  // Connects at once but does not throw when that fails; the outcome is kept for connected(). The
  // port comes in host byte order and is converted here.
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  [[nodiscard]] bool connected() const { return connected_; }
  // send() may accept only part of the text, so the loop continues from the first unsent byte.
  // MSG_NOSIGNAL turns writing to a closed peer into an error return; without it SIGPIPE could end
  // the whole test run. False therefore means that the connection no longer takes data.
  bool send_text(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads until `marker` arrived or the peer closed; a generous poll guards
  // against hanging the test run if the server never answers.
  std::string read_until(const std::string& marker) {
    std::string got;
    // Searches the whole text so far, not just the newest piece, so a marker split across two
    // reads is still found.
    while (got.find(marker) == std::string::npos) {
      pollfd pfd{.fd = fd_, .events = POLLIN, .revents = 0};
      // The 30 seconds apply to each wait, not to the whole call. Running out of time leaves
      // closed_ false, which is how closed_by_peer() tells a silent server from a closed
      // connection.
      if (::poll(&pfd, 1, 30000) <= 0) break;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly end of the stream and a negative result an error such as a reset; both
      // count as closed.
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  [[nodiscard]] int fd() const { return fd_; }
  // True when the peer closed (EOF or reset) within the guard time.
  bool closed_by_peer() {
    // The marker holds a NUL byte and is not expected in an answer, so the read ends by a close or
    // by the time guard. The NUL is built separately because a literal starting with "\0" would
    // convert to an empty string, which is found at once.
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
  // Port 0 lets the system pick a free port, so that tests do not collide over a fixed number.
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  ASSERT_GT(server->port(), 0);
  auto client = make_plain_client();
  HttpResponse response;
  // Eight pairs go in and six come out: "bad=%zz" has an invalid escape and "x;y=1" a semicolon,
  // so both are dropped. Of the rest, "c%2F1" becomes "c/1", and "a+b%20c" becomes "a b c" as both
  // "+" and "%20" mean a space. The raw query must still hold the text as it was sent.
  const std::string query = "state=s1&code=c%2F1&state=s2&scope=a+b%20c&empty=&flag&bad=%zz&x;y=1";
  ASSERT_TRUE(client->send({.method = "GET", .url = base_url(*server) + "/callback?" + query}, response));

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

// The handler is told the Host a request was sent to; a request that names
// none, or more than one, tells it none.
TEST(LocalServer, HandlerSeesTheHostHeader) {
  // The first member is the raw header text, line ends included, and the second the host the
  // handler should see.
  const std::pair<std::string, std::string> cases[] = {
      {"Host: localhost:3000\r\n", "localhost:3000"},
      {"Host: evil.example\r\n", "evil.example"},
      {"", ""},
      {"Host: localhost:3000\r\nHost: evil.example\r\n", ""},
  };
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  for (const auto& [headers, host] : cases) {
    RawConnection c(server->port());
    ASSERT_TRUE(c.send_text("GET / HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n"));
    // Waiting for the page means the handler has recorded this request before the next one is
    // sent, so `seen` keeps the order of `cases`.
    c.read_until("<h1>done</h1>");
  }
  std::lock_guard lock(recorder.mutex);
  ASSERT_EQ(recorder.seen.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(recorder.seen[i].host, cases[i].second) << cases[i].first;
}

TEST(LocalServer, EveryMethodAndPathReachesTheOneHandler) {
  const std::pair<std::string, std::string> requests[] = {{"GET", "/"},      {"GET", "/favicon.ico"}, {"POST", "/"},
                                                          {"PUT", "/a/b"},   {"PATCH", "/p"},         {"DELETE", "/d"},
                                                          {"OPTIONS", "/o"}, {"HEAD", "/h"}};
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  auto client = make_plain_client();
  for (const auto& [method, path] : requests) {
    HttpResponse response;
    ASSERT_TRUE(client->send({.method = method, .url = base_url(*server) + path, .body = ""}, response));
    // The body is left unchecked because an answer to HEAD carries none; status and content type
    // hold for the whole list.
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
  // Passes a name instead of a numeric address, so start() has to resolve it before binding.
  ASSERT_TRUE(server->start("localhost", 0, recorder.handler()));
  auto client = make_plain_client();
  HttpResponse response;
  const std::string url = "http://localhost:" + std::to_string(server->port()) + "/?code=1";
  ASSERT_TRUE(client->send({.method = "GET", .url = url}, response));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<h1>done</h1>");
}

TEST(LocalServer, FailingHandlerGivesServerError) {
  auto server = make_server();
  ASSERT_TRUE(
      server->start("127.0.0.1", 0, [](const ServerRequest&) -> ServerReply { throw std::runtime_error("boom"); }));
  auto client = make_plain_client();
  HttpResponse response;
  // An HTTP error status is still a completed exchange, so send() succeeds and the exception shows
  // only as status 500.
  ASSERT_TRUE(client->send({.method = "GET", .url = base_url(*server) + "/"}, response));
  EXPECT_EQ(response.status, 500);
}

TEST(LocalServer, TakenPortFailsAtOnceNamingTheAddress) {
  int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed sin_port asks for a free port; getsockname() below then writes the chosen one into
  // `addr`. Holding this socket open and listening is what makes the port taken.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(blocker, 4), 0);
  ASSERT_EQ(::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);

  Recorder recorder;
  auto server = make_server();
  auto started = server->start("127.0.0.1", port, recorder.handler());
  ::close(blocker);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message(),
            "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  // A failed start leaves no port behind from the attempt.
  EXPECT_EQ(server->port(), 0);
}

TEST(LocalServer, SecondStartIsRefused) {
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  // Asks for port 0 again, so the refusal cannot come from a port conflict, only from the server
  // having been started already.
  EXPECT_FALSE(server->start("127.0.0.1", 0, recorder.handler()));
}

TEST(LocalServer, StopClosesIdleAndHalfSentConnectionsAndFreesThePort) {
  // Connection time limits beyond the read guard of RawConnection: only Stop
  // can end these connections in time.
  auto server = make_server({.connection_timeout = std::chrono::seconds(90)});
  Recorder recorder;
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  const int port = server->port();

  RawConnection idle(port);  // kept alive after one answer
  ASSERT_TRUE(idle.connected());
  ASSERT_TRUE(idle.send_text("GET /first HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  // HTTP/1.1 keeps a connection open unless told otherwise, so after this answer the socket is
  // idle, not closed.
  ASSERT_NE(idle.read_until("<h1>done</h1>").find("200 OK"), std::string::npos);
  RawConnection half(port);  // request never finished
  ASSERT_TRUE(half.connected());
  // Stops in the middle of a header line, leaving the server waiting for the rest of the request.
  ASSERT_TRUE(half.send_text("GET /second HTTP/1.1\r\nHost: local"));

  // Runs on its own thread so that the test can watch both sockets close while stop() is still at
  // work. The join comes before the second stop(), which makes that a repeated call and not a
  // concurrent one.
  std::thread stopper([&] { server->stop(); });
  EXPECT_TRUE(idle.closed_by_peer());
  EXPECT_TRUE(half.closed_by_peer());
  stopper.join();
  server->stop();  // idempotent

  auto again = make_server();
  // Binding the same number again shows that the first server has let go of its listening socket.
  EXPECT_TRUE(again->start("127.0.0.1", port, recorder.handler()));
}

// A body far beyond the limit is answered 413 once a little of it has come:
// it never reaches the handler, nor memory.
TEST(LocalServer, LargeBodyIsRefusedUnread) {
  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  RawConnection big(server->port());
  // Announces 209715200 bytes, which is 200 MiB, but only 128 KiB follow. An answer therefore
  // shows that the server did not wait for the whole body.
  ASSERT_TRUE(big.send_text("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 209715200\r\n\r\n"));
  // The result is ignored on purpose: the server may refuse and close before it has taken the
  // whole piece.
  big.send_text(std::string(128 * 1024, 'x'));
  const std::string answer = big.read_until("\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  std::lock_guard lock(recorder.mutex);
  EXPECT_TRUE(recorder.seen.empty());
}

// Bodies without a stated length are capped as they arrive.
TEST(LocalServer, ChunkedBodyBeyondTheLimitIsCut) {
  Recorder recorder;
  auto server = make_server({.max_body_bytes = 1024});
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  RawConnection c(server->port());
  ASSERT_TRUE(c.send_text("POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // Chunk sizes are hexadecimal, so "1000" announces 4096 bytes and the first chunk alone is four
  // times the 1024 byte limit. The loop ends when a send fails, or after 64 chunks (256 KiB). The
  // closing zero-size chunk is never sent, so the client does not complete the request itself.
  for (int i = 0; i < 64 && c.send_text("1000\r\n" + std::string(0x1000, 'x') + "\r\n"); ++i) {
  }
  EXPECT_TRUE(c.closed_by_peer());
  std::lock_guard lock(recorder.mutex);
  EXPECT_TRUE(recorder.seen.empty());
}

// A request that trickles in is cut at its deadline, although each piece
// comes well within the connection's time limit.
TEST(LocalServer, SlowRequestIsCutAtItsDeadline) {
  Recorder recorder;
  // One header line goes out about every 100 ms, far inside the 5 second connection limit, so only
  // the 300 ms limit on the whole request can end it this early.
  auto server = make_server(
      {.connection_timeout = std::chrono::seconds(5), .request_time_limit = std::chrono::milliseconds(300)});
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  RawConnection slow(server->port());
  ASSERT_TRUE(slow.send_text("GET / HTTP/1.1\r\n"));
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {  // ten seconds of trickling
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pollfd pfd{.fd = slow.fd(), .events = POLLIN, .revents = 0};
    // A failed send or a readable socket counts as the end, since an answer and a close both make
    // poll() report something. The zero timeout only checks and does not slow the trickle.
    ended = !slow.send_text("X-Slow: 1\r\n") || ::poll(&pfd, 1, 0) > 0;
  }
  EXPECT_TRUE(ended);
  std::lock_guard lock(recorder.mutex);
  EXPECT_TRUE(recorder.seen.empty());
}

// Many connections that never finish a request leave room for one that does.
TEST(LocalServer, SlowConnectionsLeaveRoomForOthers) {
  Recorder recorder;
  // Both limits exceed the 30 second guard in read_until(), so the slow connections cannot expire
  // and make room while the quick one waits.
  auto server =
      make_server({.connection_timeout = std::chrono::seconds(60), .request_time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(server->start("127.0.0.1", 0, recorder.handler()));
  std::vector<std::unique_ptr<RawConnection>> slow;
  // Kept in the vector so that the 32 sockets stay open, each with an unfinished header, while the
  // quick request is served.
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(slow.back()->send_text("GET /slow HTTP/1.1\r\nHost: local"));
  }
  RawConnection quick(server->port());
  ASSERT_TRUE(quick.send_text("GET /quick HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  EXPECT_NE(quick.read_until("<h1>done</h1>").find("200 OK"), std::string::npos);
  server->stop();
}

// Every address the host name resolves to is served, so that nobody else
// can take one of them on the same port.
TEST(LocalServer, EveryAddressOfTheHostNameIsServed) {
  addrinfo hints{};
  // Without a socket type getaddrinfo() would list an address once for each type it supports.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  ASSERT_EQ(::getaddrinfo("localhost", nullptr, &hints, &found), 0);
  std::vector<sockaddr_storage> addresses;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    sockaddr_storage a{};
    // Copied because freeaddrinfo() releases the list; sockaddr_storage is large enough for either
    // address family.
    std::memcpy(&a, ai->ai_addr, ai->ai_addrlen);
    addresses.push_back(a);
  }
  ::freeaddrinfo(found);

  Recorder recorder;
  auto server = make_server();
  ASSERT_TRUE(server->start("localhost", 0, recorder.handler()));
  for (sockaddr_storage a : addresses) {
    const bool v6 = a.ss_family == AF_INET6;
    // The lookup named no service, so the addresses carry no port yet. It sits in a
    // family-specific field and must be in network byte order.
    if (v6) {
      reinterpret_cast<sockaddr_in6&>(a).sin6_port = htons(static_cast<uint16_t>(server->port()));
    } else {
      reinterpret_cast<sockaddr_in&>(a).sin_port = htons(static_cast<uint16_t>(server->port()));
    }
    int fd = ::socket(a.ss_family, SOCK_STREAM, 0);
    // The length has to be that of the actual family, not of the larger storage type.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in)), 0)
        << (v6 ? "IPv6" : "IPv4");
    ::close(fd);
  }
}

// Query strings as the login redirect server parses them.

TEST(ParseQuery, KeepsEveryOccurrenceInOrderAndDecodes) {
  struct Case {
    std::string raw;
    std::vector<QueryParam> params;
  };
  const Case cases[] = {
      {"", {}},
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
      {"state=x%2By+z%20w", {{"state", "x+y z w"}}},
      {"flag&empty=&=v", {{"flag", ""}, {"empty", ""}, {"", "v"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"a=1=2", {{"a", "1=2"}}},
      {"n%C3%A4me=%E2%9C%93", {{"n\xC3\xA4me", "\xE2\x9C\x93"}}},
      // Malformed escapes and ";" drop only their own pair.
      {"a=%zz&b=%4&c=%&d=ok", {{"d", "ok"}}},
      {"x=1;y=2&z=3", {{"z", "3"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(impl::parse_query(c.raw), c.params) << c.raw;
  }
}

}  // namespace
}  // namespace vl::net
