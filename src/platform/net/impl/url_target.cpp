#include "platform/net/impl/url_target.hpp"

#include <curl/curl.h>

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

// The refusal of a URL's scheme, saying what would be accepted: a host
// written bare ("127.0.0.1:8080") is the usual slip.
std::string unsupported_scheme(const std::string& url, const std::string& scheme) {
  std::string reason = "unsupported protocol scheme \"" + scheme + "\"";
  if (url.empty()) return reason + ": the URL is empty; it needs https:// and a host";
  if (scheme.empty() && url.find("://") == std::string::npos) {
    return reason + ": the URL needs https:// (or http://) before the host, as in \"https://" + url + "\"";
  }
  return reason + ": only https:// and http:// URLs are supported";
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
  if (scheme != "http" && scheme != "https") return std::unexpected(unsupported_scheme(url, scheme));
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::unexpected(std::string("out of memory"));
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  auto host = url_part(handle.get(), CURLUPART_HOST);
  if (!host) return std::unexpected(host.error());
  return UrlTarget{std::move(scheme), std::move(*host)};
}

}  // namespace vl::net::impl
