#include "platform/net/local_server.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<LocalServer>> NewLocalServer(const LocalServerOptions& options) {
  VL_TRY_ASSIGN(const ModuleApi* api, LoadModule());
  return api->new_local_server(options);
}

}  // namespace vl::net
