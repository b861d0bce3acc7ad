/*
 * Creates clients through the network module, so a failed load is returned before any client
 * exists.
 */
#include "platform/net/http_client.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<HttpClient>> new_http_client(const ClientOptions& options) {
  VL_TRY_ASSIGN(const ModuleApi* api, load_module());
  return api->new_http_client(options);
}

}  // namespace vl::net
