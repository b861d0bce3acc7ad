/*
 * Splits a request URL into scheme and host, and recognises hosts that mean this machine.
 * inspect_url checks the scheme in the text itself before libcurl parses the rest, and failures
 * come back as message strings.
 */
#include "platform/net/impl/url_target.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include "platform/text/strings.hpp"

namespace vl::net::impl {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The scheme as written before "://", or empty when there is none.
std::string written_scheme(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  bool plain = std::all_of(scheme.begin(), scheme.end(),
                           [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
  return plain ? text::to_lower_ascii(scheme) : std::string();
}

std::expected<std::string, std::string> url_part(CURLU* handle, CURLUPart part) {
  char* text = nullptr;
  CURLUcode rc = curl_url_get(handle, part, &text, 0);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  std::string out(text);
  // libcurl allocated the text, so it is copied into a string and released with curl_free.
  curl_free(text);
  return out;
}

}  // namespace

std::expected<UrlTarget, std::string> inspect_url(const std::string& url) {
  // The scheme is checked first so that a URL without one is not guessed at.
  std::string scheme = written_scheme(url);
  if (scheme != "http" && scheme != "https") {
    return std::unexpected("unsupported protocol scheme \"" + scheme + "\"");
  }
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::unexpected(std::string("out of memory"));
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  auto host = url_part(handle.get(), CURLUPART_HOST);
  if (!host) return std::unexpected(host.error());
  return UrlTarget{std::move(scheme), std::move(*host)};
}

bool is_loopback_host(std::string_view host) {
  std::string name = text::to_lower_ascii(host);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  // inet_pton does not accept brackets, so "[::1]" is tried as "::1".
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace vl::net::impl
