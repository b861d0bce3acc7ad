#include "platform/net/http_client.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<HttpClient>> NewHttpClient(const ClientOptions& options) {
  auto api = LoadModule();
  if (!api) return vl::fail(std::move(api.error()));
  return (*api)->new_http_client(options);
}

}  // namespace vl::net
