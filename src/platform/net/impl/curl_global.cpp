#include "platform/net/impl/curl_global.hpp"

#include <curl/curl.h>

#include <mutex>

namespace vl::net::impl {

vl::Status ensure_curl_ready() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  // Never cleaned up: handles may live until the process ends.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    return vl::fail(std::string("initialising libcurl: ") + curl_easy_strerror(result));
  }
  return {};
}

}  // namespace vl::net::impl
