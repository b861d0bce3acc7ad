/*
 * Builds the header list for one request, checking the caller's names and values before they
 * become lines. The list is grown one line at a time under a single owner, so an early error
 * return frees what was built. Lines that suppress libcurl's defaults come last, and only where
 * the caller set no such header.
 */
#include "platform/net/impl/request_headers.hpp"

#include <strings.h>

#include <algorithm>
#include <string_view>

namespace vl::net::impl {

namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Bit 0x20 folds ASCII upper case onto lower: "A" (0x41) becomes 0x61.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool has_header(const HttpRequest& request, const char* name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const HttpHeader& h) { return strcasecmp(h.name.c_str(), name) == 0; });
}

// On failure the list keeps its old lines. On success the old pointer is released before the
// reset, since the grown list still contains those nodes and freeing them would leave it dangling.
bool append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

}  // namespace

bool is_token(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

std::expected<HeaderList, std::string> build_header_list(const HttpRequest& request, bool sends_body) {
  HeaderList list;
  for (const HttpHeader& header : request.headers) {
    if (!is_token(header.name)) {
      return std::unexpected("invalid header field name \"" + header.name + "\"");
    }
    // The explicit length 3 keeps the NUL in the set; a NUL in a value would cut the line short at
    // c_str().
    if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return std::unexpected("invalid header field value for \"" + header.name + "\"");
    }
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (!append(list, line)) return std::unexpected(std::string("out of memory"));
  }
  // "Name:" removes a header libcurl would add by itself.
  if (!has_header(request, "Expect") && !append(list, "Expect:")) {
    return std::unexpected(std::string("out of memory"));
  }
  if (sends_body && !has_header(request, "Content-Type") && !append(list, "Content-Type:")) {
    return std::unexpected(std::string("out of memory"));
  }
  return list;
}

}  // namespace vl::net::impl
