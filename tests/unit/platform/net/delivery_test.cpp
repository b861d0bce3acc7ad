// The client delivers a request at most once, and says which of its clocks
// ended a transfer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fake_http_server.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/curl_client.hpp"
#include "support/fake_graphql_server.hpp"

namespace vl::net {
namespace {

using vl::testing::Reply;

std::unique_ptr<HttpClient> fresh_client(const ClientOptions& options = {}) {
  auto client = impl::CurlHttpClient::create(options);
  EXPECT_TRUE(client.has_value()) << (client ? "" : client.error().message());
  return client ? std::move(*client) : nullptr;
}

// The second request goes over the connection the first left open; the
// server reads it and drops the connection without a word. libcurl on its
// own would send it once more on a fresh connection, which the server
// would answer.
TEST(Delivery, RequestOnADroppedKeptConnectionIsNotSentAgain) {
  struct Case {
    std::string method;
    std::string body;
    std::string title;
  };
  const Case cases[] = {{"POST", R"({"query":"mutation { a }"})", "Post"},
                        {"POST", "", "Post"},
                        {"GET", "", "Get"},
                        {"PUT", "put body", "Put"},
                        {"DELETE", "", "Delete"}};
  for (const auto& c : cases) {
    vl::testing::FakeGraphQLServer server;
    server.push({Reply::json("{}"), Reply::close_connection(), Reply::json("{}")});
    auto client = fresh_client();
    HttpResponse response;
    const HttpRequest request{.method = c.method, .url = server.url(), .body = c.body};
    ASSERT_TRUE(client->send(request, response)) << c.method;
    auto status = client->send(request, response);
    ASSERT_FALSE(status) << c.method << " was answered " << response.status;
    ASSERT_NE(status.error().find<TransportError>(), nullptr);
    EXPECT_EQ(status.error().message(),
              c.title + " \"" + server.url() +
                  "\": the connection closed before the answer came; the request is not sent again");
    EXPECT_EQ(server.request_count(), 2u) << c.method;
    EXPECT_EQ(server.pending_replies(), 1u) << c.method;
    // The client is not left broken: the next request goes out on a fresh
    // connection.
    ASSERT_TRUE(client->send(request, response)) << c.method;
    EXPECT_EQ(server.request_count(), 3u) << c.method;
  }
}

// The overall limit is named with its length in seconds; the other clocks
// keep libcurl's own words.
TEST(Delivery, TotalTimeLimitIsNamedWithItsLength) {
  struct Case {
    std::chrono::milliseconds total;
    std::chrono::seconds low_speed;
    std::string reason;  // the whole reason, or only its start when it ends in "..."
  };
  const Case cases[] = {
      {std::chrono::milliseconds(250), std::chrono::seconds(120), "no complete answer within 0.25 s"},
      {std::chrono::milliseconds(1000), std::chrono::seconds(120), "no complete answer within 1 s"},
      {std::chrono::milliseconds(20000), std::chrono::seconds(1), "Operation too slow..."},
  };
  for (const auto& c : cases) {
    testing::SilentListener silent;
    ClientOptions options;
    options.total_timeout = c.total;
    options.low_speed_time = c.low_speed;
    auto client = fresh_client(options);
    HttpResponse response;
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/token";
    auto status = client->send({.method = "POST", .url = url, .body = "{}"}, response);
    ASSERT_FALSE(status);
    const auto* error = status.error().find<TransportError>();
    ASSERT_NE(error, nullptr);
    if (c.reason.ends_with("...")) {
      const std::string start = c.reason.substr(0, c.reason.size() - 3);
      EXPECT_EQ(error->reason().rfind(start, 0), 0u) << error->reason();
    } else {
      EXPECT_EQ(status.error().message(), "Post \"" + url + "\": " + c.reason);
    }
  }
}

}  // namespace
}  // namespace vl::net
