#pragma once
// What the client needs to know about a request URL before sending it.

#include <expected>
#include <string>

namespace vl::net::impl {

struct UrlTarget {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // as written; IPv6 literals keep their brackets
};

// Parses an absolute http(s) URL; on failure returns the reason, such as
// `unsupported protocol scheme "ftp": only https:// and http:// URLs are
// supported`.
std::expected<UrlTarget, std::string> inspect_url(const std::string& url);

}  // namespace vl::net::impl
