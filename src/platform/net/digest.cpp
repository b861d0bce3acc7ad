#include "platform/net/digest.hpp"

#include "platform/net/module_loader.hpp"

namespace vl::net {

vl::Result<std::string> Md5Hex(std::string_view data) {
  auto api = LoadModule();
  if (!api) return vl::fail(std::move(api.error()));
  return (*api)->md5_hex(data);
}

vl::Result<std::string> Sha256(std::string_view data) {
  auto api = LoadModule();
  if (!api) return vl::fail(std::move(api.error()));
  return (*api)->sha256(data);
}

}  // namespace vl::net
