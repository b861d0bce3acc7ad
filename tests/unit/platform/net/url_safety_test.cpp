// Reading a URL for where it sends and how it may be shown.

#include "platform/net/url_safety.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/net/http_client.hpp"

namespace vl::net {
namespace {

TEST(UrlSafety, LoopbackHostsAreThoseWrittenOutInFull) {
  const std::pair<std::string, bool> cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"127.0.0.1", true},
      {"127.255.3.4", true},
      {"::1", true},
      {"[::1]", true},
      {"[0:0:0:0:0:0:0:1]", true},
      {"128.0.0.1", false},
      {"126.255.255.255", false},
      {"127.1", false},  // libcurl would read it as 127.0.0.1; erring towards refusal is safe
      {"localhost.", false},
      {"localhost.example.com", false},
      {"127.0.0.1.example.com", false},
      {"[::ffff:127.0.0.1]", false},
      {"[::2]", false},
      {"", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(is_loopback_host(host), loopback) << host;
}

TEST(UrlSafety, PlainHttpIsClearTextUnlessToLoopback) {
  const std::pair<std::string, bool> cases[] = {
      {"https://api.example.com/graphql", false},
      {"https://user:pw@api.example.com/", false},
      {"http://127.0.0.1:8080/", false},
      {"http://127.0.0.1", false},
      {"http://127.0.0.1:/x", false},
      {"http://localhost:4000/graphql?x=1#f", false},
      {"HTTP://LOCALHOST/", false},
      {"http://[::1]:9/", false},
      {"http://user:pw@127.0.0.1:9/", false},
      {"http://api.example.com/graphql", true},
      {"Http://api.example.com", true},
      {"http://192.0.2.1:9/", true},
      {"http://10.0.0.1/", true},
      {"http://127.0.0.1@api.example.com/", true},
      {"http://a@b@127.0.0.1/", true},
      {"http://api.example.com\\@127.0.0.1/", true},
      {"http://%31%32%37.0.0.1/", true},
      {"http://127.0.0.1:80x/", true},
      {"http://[::1/", true},
      {"http:///graphql", true},
      {"http://api.example.com#@127.0.0.1/", true},
      // Not a URL the transport sends: it refuses these itself.
      {"127.0.0.1:8080", false},
      {"ftp://files.example/", false},
      {"", false},
  };
  for (const auto& [url, clear] : cases) EXPECT_EQ(is_clear_text_beyond_loopback(url), clear) << url;
}

TEST(UrlSafety, UserInfoIsLeftOutOfShownUrls) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://user:PASSWORD@api.example.com/graphql", "https://api.example.com/graphql"},
      {"https://PASSWORD@api.example.com", "https://api.example.com"},
      {"http://a@b:PASSWORD@127.0.0.1:9/x?y=@z", "http://127.0.0.1:9/x?y=@z"},
      {"https://u:p@[::1]:443/", "https://[::1]:443/"},
      {"user:PASSWORD@api.example.com:8080/x", "api.example.com:8080/x"},
      {"https://api.example.com/a@b", "https://api.example.com/a@b"},
      {"https://api.example.com/?next=https://u:p@x/", "https://api.example.com/?next=https://u:p@x/"},
      {"https://api.example.com", "https://api.example.com"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(without_user_info(url), shown) << url;
}

TEST(UrlSafety, TransportErrorsNeverCarryTheUserInfo) {
  vl::Error error = make_transport_error("POST", "https://user:PASSWORD@api.example.com/", "Couldn't connect");
  EXPECT_EQ(error.message(), "Post \"https://api.example.com/\": Couldn't connect");
  ASSERT_NE(error.find<TransportError>(), nullptr);
  EXPECT_EQ(error.find<TransportError>()->url(), "https://api.example.com/");
}

}  // namespace
}  // namespace vl::net
