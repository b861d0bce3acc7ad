/*
 * Creates the server through the login module's function table; a failed load is returned instead.
 */
#include "platform/net/local_server.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<LocalServer>> new_local_server(const LocalServerOptions& options) {
  VL_TRY_ASSIGN(const LoginModuleApi* api, load_login_module());
  return api->new_local_server(options);
}

}  // namespace vl::net
