#pragma once
// The error kind of every transport-level failure of an HTTP request
// (malformed URL, name resolution, refused connection, TLS, time limits, a
// connection lost mid-answer, an oversized answer). Callers tell it apart
// from answers the server gave with `error.find<vl::net::TransportError>()`.
//
// Header-only on purpose: the network module creates these errors and must
// not link against the program's own libraries.

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/error.hpp"

namespace vl::net {

// "POST" -> "Post": the method as it is named in transport error texts.
inline std::string method_title(std::string_view method) {
  std::string out(method);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return out;
}

// The URL as messages show it: it comes from the user's settings, so its
// control bytes (a line feed among them) are shown as \xNN rather than
// breaking the message into false lines. Other characters are left to the
// printing of the whole message.
inline std::string shown_url(std::string_view url) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

class TransportError : public vl::ErrorBody {
 public:
  TransportError(std::string method, std::string url, std::string reason)
      : method_(std::move(method)), url_(std::move(url)), reason_(std::move(reason)) {}

  // Post "https://host/path": the reason
  [[nodiscard]] std::string text() const override { return method_title(method_) + " \"" + shown_url(url_) + "\": " + reason_; }
  [[nodiscard]] const std::string& method() const { return method_; }
  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const std::string& reason() const { return reason_; }

 private:
  std::string method_;
  std::string url_;
  std::string reason_;
};

inline vl::Error make_transport_error(std::string method, std::string url, std::string reason) {
  return vl::Error(std::make_shared<TransportError>(std::move(method), std::move(url), std::move(reason)));
}

}  // namespace vl::net
