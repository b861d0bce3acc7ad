/*
 * Computes digests through the network module's function table, fetched on each call; a failed
 * load is returned as the error.
 */
#include "platform/net/digest.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::string> md5_hex(std::string_view data) {
  VL_TRY_ASSIGN(const ModuleApi* api, load_module());
  return api->md5_hex(data);
}

vl::Result<std::string> sha256(std::string_view data) {
  VL_TRY_ASSIGN(const ModuleApi* api, load_module());
  return api->sha256(data);
}

}  // namespace vl::net
