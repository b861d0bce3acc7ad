#include "platform/net/digest.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::string> Md5Hex(std::string_view data) {
  VL_TRY_ASSIGN(const ModuleApi* api, LoadModule());
  return api->md5_hex(data);
}

vl::Result<std::string> Sha256(std::string_view data) {
  VL_TRY_ASSIGN(const ModuleApi* api, LoadModule());
  return api->sha256(data);
}

}  // namespace vl::net
