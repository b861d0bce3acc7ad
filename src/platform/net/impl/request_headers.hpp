#pragma once
// The header lines handed to libcurl for one request.

#include <curl/curl.h>

#include <expected>
#include <memory>
#include <string>

#include "platform/net/http_types.hpp"

namespace vl::net::impl {

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The caller's headers in order (duplicates kept), then the lines that keep
// libcurl from adding headers of its own: no "Expect: 100-continue" and no
// form content type on a body the caller did not type. Fails with the reason
// when a name is not a valid token or a value holds a line break.
std::expected<HeaderList, std::string> build_header_list(const HttpRequest& request, bool sends_body);

// RFC 9110 token: what an HTTP method or a header name may consist of.
bool is_token(std::string_view text);

}  // namespace vl::net::impl
