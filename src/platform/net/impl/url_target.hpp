#pragma once
// What the client needs to know about a request URL before sending it.

#include <expected>
#include <string>
#include <string_view>

namespace vl::net::impl {

struct UrlTarget {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // as written; IPv6 literals keep their brackets
};

// Parses an absolute http(s) URL; on failure returns the reason, such as
// `unsupported protocol scheme "ftp"`.
std::expected<UrlTarget, std::string> inspect_url(const std::string& url);

// "localhost" or a loopback address: such hosts are never reached through a
// proxy.
bool is_loopback_host(std::string_view host);

}  // namespace vl::net::impl
