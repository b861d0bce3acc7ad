#include "platform/net/local_server.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<LocalServer>> NewLocalServer(const LocalServerOptions& options) {
  auto api = LoadModule();
  if (!api) return vl::fail(std::move(api.error()));
  return (*api)->new_local_server(options);
}

}  // namespace vl::net
