/*
 * Publishes the HTTP client factory and the two digest functions as one constant table of function
 * pointers. Each entry is a thin wrapper that passes its call on and turns an exception into an
 * error result.
 */
#include "platform/net/impl/module_entry.hpp"

#include "platform/net/impl/curl_client.hpp"
#include "platform/net/impl/digests.hpp"
#include "platform/net/impl/guarded.hpp"

namespace vl::net::impl {

namespace {

vl::Result<std::unique_ptr<HttpClient>> guarded_new_http_client(const ClientOptions& options) {
  return guarded("creating an HTTP client", [&] { return CurlHttpClient::create(options); });
}

vl::Result<std::string> guarded_md5_hex(std::string_view data) {
  return guarded("computing MD5", [&] { return md5_hex(data); });
}

vl::Result<std::string> guarded_sha256(std::string_view data) {
  return guarded("computing SHA-256", [&] { return sha256(data); });
}

// Static storage keeps the returned pointer valid while the module stays loaded; callers must not
// free it.
constexpr ModuleApi kApi{
    .version = kModuleApiVersion,
    .new_http_client = &guarded_new_http_client,
    .md5_hex = &guarded_md5_hex,
    .sha256 = &guarded_sha256,
};

}  // namespace

}  // namespace vl::net::impl

extern "C" const vl::net::ModuleApi* vl_net_module_entry() { return &vl::net::impl::kApi; }
