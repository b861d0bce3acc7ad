#include "platform/net/http_client.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<HttpClient>> NewHttpClient(const ClientOptions& options) {
  VL_TRY_ASSIGN(const ModuleApi* api, LoadModule());
  return api->new_http_client(options);
}

}  // namespace vl::net
