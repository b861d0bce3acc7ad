// The libcurl client against in-process servers on 127.0.0.1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_http_server.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/curl_client.hpp"
#include "scoped_env.hpp"

namespace vl::net {
namespace {

using testing::FakeHttpServer;

// Uses EXPECT because an ASSERT cannot return from a function that has a result; on failure the
// error text is recorded and null comes back.
std::unique_ptr<HttpClient> make_client(const ClientOptions& options = {}) {
  auto client = impl::CurlHttpClient::create(options);
  EXPECT_TRUE(client.has_value()) << (client ? "" : client.error().message());
  return client ? std::move(*client) : nullptr;
}

// Null covers both success and an error that holds no TransportError, so one ASSERT_NE against
// nullptr checks that a call failed and how. The pointer comes out of the status's own error, so
// keep the status alive while using it.
const TransportError* transport_error(const vl::Status& status) {
  return status ? nullptr : status.error().find<TransportError>();
}

TEST(HttpClient, RequestArrivesAsSentAndAnswerComesBack) {
  FakeHttpServer server([](const httplib::Request&, httplib::Response& res) {
    res.status = 201;
    res.set_header("X-Reply", "yes");
    res.set_content("{\"done\":true}", "application/json");
  });
  auto client = make_client();
  // Accept and X-Dup each appear twice with other headers in between, to show that repeated names
  // are neither merged nor reduced to the last value.
  HttpRequest request{.method = "POST",
                      .url = server.url("/graphql?x=1"),
                      .headers = {{"Content-Type", "application/json; charset=utf-8"},
                                  {"Accept", "application/json; charset=utf-8"},
                                  {"X-Dup", "first"},
                                  {"Accept", "text/plain"},
                                  {"X-Dup", "second"}},
                      .body = R"({"query":"{ a }"})"};
  HttpResponse response;
  ASSERT_TRUE(client->send(request, response));

  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.body, "{\"done\":true}");
  // The search compares name and value together, so the header must come back unchanged in both.
  EXPECT_NE(std::find(response.headers.begin(), response.headers.end(), HttpHeader{"X-Reply", "yes"}),
            response.headers.end());
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/graphql?x=1");
  EXPECT_EQ(seen[0].body, request.body);
  EXPECT_EQ(seen[0].values("Content-Type"), std::vector<std::string>{"application/json; charset=utf-8"});
  EXPECT_EQ(seen[0].values("Accept"), (std::vector<std::string>{"application/json; charset=utf-8", "text/plain"}));
  EXPECT_EQ(seen[0].values("X-Dup"), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(seen[0].values("Expect").empty());
}

TEST(HttpClient, HeaderLinesGoOutInTheCallersOrder) {
  // The raw capture is needed because the recorded requests of FakeHttpServer group headers by
  // name and so lose the order between different names.
  testing::RawCaptureServer server;
  auto client = make_client();
  HttpResponse response;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  // A body big enough that libcurl would otherwise ask "Expect: 100-continue".
  ASSERT_TRUE(client->send({.method = "POST",
                            .url = url,
                            .headers = {{"X-B", "1"}, {"X-A", "2"}, {"X-Empty", ""}, {"X-B", "3"}},
                            .body = std::string(1100000, 'p')},
                           response));
  EXPECT_EQ(response.status, 204);
  const std::string head = server.head();
  // One search for four adjacent lines proves their order. X-B stands on both sides of X-A, so
  // neither sorting nor grouping would pass. libcurl by itself takes a name with nothing after the
  // colon as a header to remove, so an empty value needs its own form to go out.
  EXPECT_NE(head.find("\r\nX-B: 1\r\nX-A: 2\r\nX-Empty:\r\nX-B: 3\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
  EXPECT_EQ(head.find("Content-Type:"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: 1100000\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: vl-mendora-cli\r\n"), std::string::npos) << head;
}

TEST(HttpClient, MethodsAndBodiesTravelUnchanged) {
  struct Case {
    std::string method;
    std::string body;
  };
  const Case cases[] = {{"GET", ""},    {"POST", ""},        {"POST", "a=1"},
                        {"PUT", ""},    {"PUT", "put body"}, {"PATCH", "patch body"},
                        {"DELETE", ""}, {"DELETE", "gone"},  {"OPTIONS", ""}};
  FakeHttpServer server;
  auto client = make_client();
  HttpResponse response;
  // One client sends all the cases in turn, so a method or body left over from an earlier request
  // would show in a later one, such as the empty PUT right after the POST with "a=1".
  for (const auto& c : cases) {
    ASSERT_TRUE(client->send({.method = c.method, .url = server.url("/m"), .body = c.body}, response)) << c.method;
    EXPECT_EQ(response.status, 200) << c.method;
  }
  auto seen = server.requests();
  // The counts must agree before the loop uses the same index for both lists.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].method, cases[i].method);
    EXPECT_EQ(seen[i].body, cases[i].body) << cases[i].method;
    // libcurl would otherwise label every body as a form.
    EXPECT_TRUE(seen[i].values("Content-Type").empty()) << cases[i].method;
  }
}

// A 502 still makes send succeed, with the body delivered; a caller who cares about the HTTP
// outcome has to look at response.status.
TEST(HttpClient, ErrorStatusIsAnAnswerNotAFailure) {
  FakeHttpServer server([](const httplib::Request&, httplib::Response& res) {
    res.status = 502;
    res.set_content("<html>bad gateway</html>", "text/html");
  });
  auto client = make_client();
  HttpResponse response;
  ASSERT_TRUE(client->send({.method = "POST", .url = server.url()}, response));
  EXPECT_EQ(response.status, 502);
  EXPECT_EQ(response.body, "<html>bad gateway</html>");
}

// Both sends use the same response object. The second body must replace the first completely, 10
// bytes after 200000, while the memory already allocated stays for reuse.
TEST(HttpClient, ConsecutiveRequestsShareOneConnectionAndBuffer) {
  FakeHttpServer server([](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(req.body == "big" ? 200000 : 10, 'x'), "application/octet-stream");
  });
  auto client = make_client();
  HttpResponse response;
  ASSERT_TRUE(client->send({.method = "POST", .url = server.url(), .body = "big"}, response));
  ASSERT_EQ(response.body.size(), 200000U);
  ASSERT_TRUE(client->send({.method = "POST", .url = server.url(), .body = "small"}, response));
  EXPECT_EQ(response.body, std::string(10, 'x'));
  EXPECT_GE(response.body.capacity(), 200000U);  // the buffer was kept for the next page

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2U);
  // The server sees the client's port, which differs for a second connection open at the same
  // time; equal ports show that the first one was used again.
  EXPECT_EQ(seen[0].remote_port, seen[1].remote_port);
}

TEST(HttpClient, CompressedAnswersAreDecoded) {
  const std::string text(50000, 'z');
  FakeHttpServer server(
      [&](const httplib::Request&, httplib::Response& res) { res.set_content(text, "application/json"); });
  auto client = make_client();
  HttpResponse response;
  ASSERT_TRUE(client->send({.method = "GET", .url = server.url()}, response));
  EXPECT_EQ(response.body, text);
  // The equal body above would also hold for an answer sent uncompressed, so this checks that the
  // client really offered encodings.
  EXPECT_FALSE(server.requests().at(0).values("Accept-Encoding").empty());
}

TEST(HttpClient, RefusedConnectionIsATransportError) {
  // The port was bound a moment ago and released, so connecting to it is refused at once instead
  // of timing out.
  const int port = testing::unused_port();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto client = make_client();
  HttpResponse response;
  auto status = client->send({.method = "POST", .url = url, .body = "{}"}, response);
  ASSERT_NE(transport_error(status), nullptr);
  // Only the client's own prefix is compared in full, since the cause after it is worded by
  // libcurl and may vary.
  const std::string prefix = "Post \"" + url + "\": ";
  EXPECT_EQ(status.error().message().substr(0, prefix.size()), prefix);
  EXPECT_GT(status.error().message().size(), prefix.size());  // the cause follows
  EXPECT_EQ(transport_error(status)->url(), url);
}

// No server runs here: the requests are meant to fail before any answer could matter. The cases
// cover the scheme, the URL's host and port, header names and values, and the method.
TEST(HttpClient, RequestsThatCannotBeBuiltAreTransportErrors) {
  struct Case {
    HttpRequest request;
    std::string text;  // the full text, or only its start when it ends in ": "
  };
  // A line break inside a header value would start a header line of its own, here a second Host,
  // so the value is refused and not sent. The error title is the method with a capital first
  // letter and the rest in lower case, which turns "BAD METHOD" into "Bad method".
  const Case cases[] = {
      {{.method = "POST", .url = "ftp://files.example/x"},
       "Post \"ftp://files.example/x\": unsupported protocol scheme \"ftp\": only https:// and http:// URLs are "
       "supported"},
      {{.method = "POST", .url = "files.example/x"},
       "Post \"files.example/x\": unsupported protocol scheme \"\": the URL needs https:// (or http://) before the "
       "host, as in \"https://files.example/x\""},
      {{.method = "GET", .url = ""},
       "Get \"\": unsupported protocol scheme \"\": the URL is empty; it needs https:// and a host"},
      {{.method = "POST", .url = "http://[::1"}, "Post \"http://[::1\": "},
      {{.method = "POST", .url = "http://host.example:99999/"}, "Post \"http://host.example:99999/\": "},
      {{.method = "POST", .url = "http://host.example/", .headers = {{"Bad Name", "v"}}},
       "Post \"http://host.example/\": invalid header field name \"Bad Name\""},
      {{.method = "POST", .url = "http://host.example/", .headers = {{"X-Inject", "a\r\nHost: evil"}}},
       "Post \"http://host.example/\": invalid header field value for \"X-Inject\""},
      {{.method = "BAD METHOD", .url = "http://host.example/"},
       "Bad method \"http://host.example/\": invalid method \"BAD METHOD\""},
  };
  auto client = make_client();
  for (const auto& c : cases) {
    HttpResponse response;
    auto status = client->send(c.request, response);
    ASSERT_NE(transport_error(status), nullptr) << c.request.url;
    const std::string text = status.error().message();
    if (c.text.ends_with(": ")) {
      EXPECT_EQ(text.substr(0, c.text.size()), c.text);
      // The text must go on after the prefix, so an error without a cause fails the test.
      EXPECT_GT(text.size(), c.text.size());
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(HttpClient, SilentServerIsAbandonedByTheLowSpeedLimit) {
  // The kernel completes the connection, so a limit on connecting alone would not end this
  // request; it is the missing data that has to.
  testing::SilentListener silent;
  ClientOptions options;
  options.low_speed_time = std::chrono::seconds(1);
  auto client = make_client(options);
  HttpResponse response;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
  auto status = client->send({.method = "POST", .url = url, .body = "{}"}, response);
  ASSERT_NE(transport_error(status), nullptr);
  EXPECT_EQ(status.error().message().rfind("Post \"" + url + "\": ", 0), 0U);
}

TEST(HttpClient, BodyLargerThanTheCapIsATransportError) {
  struct Case {
    std::size_t size;
    bool chunked;  // no announced length
    bool fits;
  };
  // The limit is inclusive: 1000 bytes fit and 1001 do not. An announced length can be judged
  // before the body arrives, whereas the chunked 5000 bytes can only be refused by counting what
  // comes in.
  const Case cases[] = {{1000, false, true}, {1001, false, false}, {1000, true, true}, {5000, true, false}};
  for (const auto& c : cases) {
    FakeHttpServer server([&](const httplib::Request&, httplib::Response& res) {
      if (!c.chunked) {
        res.set_content(std::string(c.size, 'b'), "application/octet-stream");
        return;
      }
      res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
        std::string part(c.size, 'b');
        sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
    ClientOptions options;
    options.max_body_bytes = 1000;
    auto client = make_client(options);
    HttpResponse response;
    auto status = client->send({.method = "GET", .url = server.url()}, response);
    if (c.fits) {
      ASSERT_TRUE(status) << status.error().message();
      EXPECT_EQ(response.body.size(), c.size);
    } else {
      ASSERT_NE(transport_error(status), nullptr) << c.size;
      EXPECT_EQ(status.error().message(),
                "Get \"" + server.url() + "\": response body exceeds the limit of 1000 bytes");
      // A refused body is dropped entirely; the caller never gets its first 1000 bytes as if they
      // were the answer.
      EXPECT_TRUE(response.body.empty());
    }
  }
}

TEST(HttpClient, ConnectionLostMidBodyIsATransportError) {
  FakeHttpServer server([](const httplib::Request&, httplib::Response& res) {
    // Announces 100 bytes, sends 10, then gives up (httplib closes).
    res.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
      // The first call sends 10 of the 100 bytes, so httplib asks again from offset 10; returning
      // false then makes it give up.
      if (offset > 0) return false;
      sink.write("0123456789", 10);
      return true;
    });
  });
  auto client = make_client();
  HttpResponse response;
  auto status = client->send({.method = "POST", .url = server.url()}, response);
  // Status line and headers arrived in good order, yet the short body makes the whole request a
  // failure.
  ASSERT_NE(transport_error(status), nullptr);
}

TEST(HttpClient, LoopbackIsNeverProxiedButOtherHostsHonourHttpProxy) {
  FakeHttpServer proxy(
      [](const httplib::Request&, httplib::Response& res) { res.set_content("via proxy", "text/plain"); });
  // The lower-case name and both no_proxy names are cleared so that settings on the machine
  // running the test cannot decide the route.
  testing::ScopedEnv lower("http_proxy", std::nullopt);
  // libcurl on its own reads http_proxy in lower case only, so honouring this upper-case name is
  // up to the client.
  testing::ScopedEnv upper("HTTP_PROXY", proxy.url(""));
  testing::ScopedEnv no_proxy_lower("no_proxy", std::nullopt);
  testing::ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  FakeHttpServer direct(
      [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });
  auto client = make_client();
  HttpResponse response;

  ASSERT_TRUE(client->send({.method = "GET", .url = direct.url("/d")}, response));
  EXPECT_EQ(response.body, "direct");

  ASSERT_TRUE(client->send({.method = "GET", .url = "http://service.example/p?q=1"}, response));
  EXPECT_EQ(response.body, "via proxy");
  auto seen = proxy.requests();
  // One request at the proxy means that the loopback request before it went straight to its
  // server.
  ASSERT_EQ(seen.size(), 1U);
  // A plain HTTP proxy gets the whole URL on the request line, not just the path, because it has
  // to learn the host from it.
  EXPECT_EQ(seen[0].target, "http://service.example/p?q=1");
}

// Titles do not depend on the case of the method: "POST" gives "Post" and "delete" gives "Delete".
// An empty method leaves an empty title, so that message starts with a space.
TEST(TransportErrorText, NamesMethodUrlAndCause) {
  const std::pair<std::string, std::string> methods[] = {
      {"POST", "Post"}, {"GET", "Get"}, {"delete", "Delete"}, {"", ""}};
  for (const auto& [method, title] : methods) {
    vl::Error error = make_transport_error(method, "https://x.example/", "Could not resolve host: x.example");
    EXPECT_EQ(error.message(), title + " \"https://x.example/\": Could not resolve host: x.example");
    // Adding a prefix must keep the typed error inside, so that callers further out can still tell
    // a transport failure from others.
    EXPECT_NE(vl::with_prefix("outer", error).find<TransportError>(), nullptr);
  }
}

}  // namespace
}  // namespace vl::net
