/*
 * Hands the options to the libcurl implementation, so callers see only the abstract client.
 */
#include "platform/net/http_client.hpp"

#include "platform/net/impl/curl_client.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<HttpClient>> new_http_client(const ClientOptions& options) {
  return impl::CurlHttpClient::create(options);
}

}  // namespace vl::net
