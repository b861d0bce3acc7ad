// Where the runner lets a credential go, and under which header name.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gqlapi/auth.hpp"
#include "gqlapi/client.hpp"
#include "gqlapi/gqlapi.hpp"
#include "support/fake_graphql_server.hpp"

namespace vl::gqlapi {
namespace {

using testing::Reply;

struct Flag {
  bool value = false;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<Flag>("Flag", {json::field<&Flag::value>("value")});
    return kDesc;
  }
};

// Signs with a fixed key and counts how often it was asked to.
class CountingSigner final : public Signer {
 public:
  explicit CountingSigner(int& signed_count) : signed_count_(signed_count) {}
  vl::Status Sign(Request& request) override {
    ++signed_count_;
    return inner_.Sign(request);
  }
  vl::Status ReSign(Request& request) override { return Sign(request); }

 private:
  int& signed_count_;
  KeyAuthorizer inner_{"secret-key"};
};

class CredentialTransportTest : public ::testing::Test {
 protected:
  vl::Status run_against(const std::string& endpoint) {
    auto api = NewAPI(endpoint, std::make_unique<CountingSigner>(signed_));
    Flag result;
    return api->Run(Query("flag"), nullptr, DecodeSink(json::ref(result)));
  }

  int signed_ = 0;
};

// Plain http to anything but a loopback address is refused before the
// credential is even made (an OAuth signer would start a browser login).
TEST_F(CredentialTransportTest, PlainHttpBeyondLoopbackIsRefusedBeforeSigning) {
  struct Case {
    std::string endpoint;
    std::string shown;
  };
  const Case cases[] = {
      {"http://192.0.2.1:9/", "http://192.0.2.1:9/"},
      {"http://api.example.com/graphql", "http://api.example.com/graphql"},
      {"HTTP://API.EXAMPLE.COM/", "HTTP://API.EXAMPLE.COM/"},
      {"http://user:PASSWORD@api.example.com/graphql", "http://api.example.com/graphql"},
      {"http://127.0.0.1@api.example.com/", "http://api.example.com/"},
      {"http://127.0.0.1.example.com/", "http://127.0.0.1.example.com/"},
  };
  for (const auto& c : cases) {
    signed_ = 0;
    auto status = run_against(c.endpoint);
    ASSERT_FALSE(status) << c.endpoint;
    EXPECT_EQ(status.error().message(),
              "refusing to send credentials in clear text to " + c.shown +
                  ": use an https:// API host (plain http:// is for loopback addresses only)");
    EXPECT_EQ(signed_, 0) << c.endpoint;
  }
}

TEST_F(CredentialTransportTest, LoopbackOverPlainHttpCarriesTheKeyUnderItsCanonicalName) {
  testing::FakeGraphQLServer server;
  const std::string port = std::to_string(server.port());
  for (const std::string& endpoint : {server.url(), "http://localhost:" + port + "/", "HTTP://LOCALHOST:" + port}) {
    server.push(Reply::json(R"({"data":{"flag":{"value":true}}})"));
    signed_ = 0;
    auto status = run_against(endpoint);
    ASSERT_TRUE(status) << endpoint << ": " << status.error().message();
    EXPECT_EQ(signed_, 1);
  }
  ASSERT_EQ(server.request_count(), 3u);
  for (const auto& request : server.requests()) {
    // The recorded names keep the spelling they arrived in.
    auto [first, last] = request.headers.equal_range("x-api-key");
    std::vector<std::string> sent;
    for (auto it = first; it != last; ++it) sent.push_back(it->first + ": " + it->second);
    EXPECT_EQ(sent, std::vector<std::string>{"X-Api-Key: secret-key"});
  }
}

TEST(KeyAuthorizerTest, SetsTheKeyHeaderAsNamedReplacingAnEarlierValue) {
  KeyAuthorizer signer("k-1");
  Request request("{ a }");
  request.Header["x-api-key"] = {"stale", "older"};
  ASSERT_TRUE(signer.Sign(request));
  ASSERT_EQ(request.Header.size(), 1u);
  EXPECT_EQ(request.Header.begin()->first, "x-api-key");
  EXPECT_EQ(request.Header.begin()->second, std::vector<std::string>{"k-1"});
  ASSERT_TRUE(signer.ReSign(request));
  EXPECT_EQ(request.Header.at("x-api-key"), std::vector<std::string>{"k-1"});
}

TEST(CanonicalHeaderKeyTest, EachDashSeparatedWordIsCapitalised) {
  const std::pair<std::string, std::string> cases[] = {
      {"x-api-key", "X-Api-Key"},         {"X-API-KEY", "X-Api-Key"}, {"x-API-kEY", "X-Api-Key"},
      {"authorization", "Authorization"}, {"-a--b-", "-A--B-"},       {"", ""},
  };
  for (const auto& [name, canonical] : cases) EXPECT_EQ(canonical_header_key(name), canonical) << name;
}

}  // namespace
}  // namespace vl::gqlapi
