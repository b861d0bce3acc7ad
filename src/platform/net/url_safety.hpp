#pragma once
// What a URL says about where a request goes and how the URL may be shown,
// read from its text alone, before any request is made.
//
// The reading is strict on purpose: an authority in any unusual form (more
// than one "@", a backslash, a percent sign, an address written in short
// form) is not taken for a loopback one, so a check built on it errs on the
// side of refusing.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace vl::net {

namespace url_detail {

inline char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lower_ascii(c); });
  return out;
}

inline bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where the authority starts: after "scheme://", or at 0 when the text has
// no plain scheme in front.
inline std::size_t authority_start(std::string_view url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return 0;
  const std::string_view scheme = url.substr(0, colon);
  return std::all_of(scheme.begin(), scheme.end(), is_scheme_char) ? colon + 3 : 0;
}

inline std::string_view authority(std::string_view url) {
  const std::size_t start = authority_start(url);
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The host of an authority with no user info, or empty when the rest is
// not a plain ":port".
inline std::string_view plain_host(std::string_view hostport) {
  std::size_t host_end = 0;
  if (hostport.starts_with('[')) {
    host_end = hostport.find(']');
    if (host_end == std::string_view::npos) return {};
    ++host_end;
  } else {
    host_end = std::min(hostport.find(':'), hostport.size());
  }
  const std::string_view port = hostport.substr(host_end);
  if (!port.empty() && (port.front() != ':' ||
                        !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
    return {};
  }
  return hostport.substr(0, host_end);
}

}  // namespace url_detail

// "localhost", an address in 127.0.0.0/8 or ::1 (brackets allowed), in the
// forms written out in full.
inline bool is_loopback_host(std::string_view host) {
  std::string name = url_detail::lower_ascii(host);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  in6_addr v6{};
  return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// `url` without the user info of its authority ("user:password@"), which
// must never reach a message or a log.
inline std::string without_user_info(std::string_view url) {
  const std::size_t start = url_detail::authority_start(url);
  const std::string_view authority = url_detail::authority(url);
  const std::size_t at = authority.rfind('@');
  std::string out(url);
  if (at != std::string_view::npos) out.erase(start, at + 1);
  return out;
}

// Whether a request to `url` would travel as plain http to a host that is
// not plainly a loopback one, where anything it carries can be read on the
// way.
inline bool is_clear_text_beyond_loopback(std::string_view url) {
  const std::size_t start = url_detail::authority_start(url);
  if (start == 0 || url_detail::lower_ascii(url.substr(0, start)) != "http://") return false;
  std::string_view hostport = url_detail::authority(url);
  if (hostport.find_first_of("\\%") != std::string_view::npos) return true;
  const std::size_t at = hostport.find('@');
  if (at != std::string_view::npos) {
    if (hostport.find('@', at + 1) != std::string_view::npos) return true;
    hostport.remove_prefix(at + 1);
  }
  const std::string_view host = url_detail::plain_host(hostport);
  return host.empty() || !is_loopback_host(host);
}

}  // namespace vl::net
