#include "platform/net/impl/module_entry.hpp"

#include <exception>

#include "platform/net/impl/curl_client.hpp"
#include "platform/net/impl/digests.hpp"
#include "platform/net/impl/httplib_local_server.hpp"

namespace vl::net::impl {

namespace {

// Each entry turns any escaping exception into an error: none may cross into
// the program.
template <class Fn>
auto guarded(const char* what, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::exception& e) {
    return vl::fail(std::string(what) + ": " + e.what());
  } catch (...) {
    return vl::fail(std::string(what) + ": unknown failure");
  }
}

vl::Result<std::unique_ptr<HttpClient>> guarded_new_http_client(const ClientOptions& options) {
  return guarded("creating an HTTP client", [&] { return CurlHttpClient::create(options); });
}

vl::Result<std::unique_ptr<LocalServer>> guarded_new_local_server(const LocalServerOptions& options) {
  return guarded("creating the local server", [&] { return HttplibLocalServer::create(options); });
}

vl::Result<std::string> guarded_md5_hex(std::string_view data) {
  return guarded("computing MD5", [&] { return md5_hex(data); });
}

vl::Result<std::string> guarded_sha256(std::string_view data) {
  return guarded("computing SHA-256", [&] { return sha256(data); });
}

constexpr ModuleApi kApi{
    .version = kModuleApiVersion,
    .new_http_client = &guarded_new_http_client,
    .new_local_server = &guarded_new_local_server,
    .md5_hex = &guarded_md5_hex,
    .sha256 = &guarded_sha256,
};

}  // namespace

}  // namespace vl::net::impl

extern "C" const vl::net::ModuleApi* vl_net_module_entry() { return &vl::net::impl::kApi; }
