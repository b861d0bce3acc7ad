#pragma once
// The contract between the program and the network module
// (vl-mendora-net.so). The module exports one C function, named by
// `kModuleEntrySymbol`, that returns a pointer to a static `ModuleApi`. Both
// sides are built from this header in one build; the version guards against
// a module left over from another build.

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/net/client_options.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/local_server.hpp"

namespace vl::net {

inline constexpr int kModuleApiVersion = 2;
inline constexpr const char* kModuleEntrySymbol = "vl_net_module_entry";
inline constexpr const char* kModuleFileName = "vl-mendora-net.so";

struct ModuleApi {
  int version;
  vl::Result<std::unique_ptr<HttpClient>> (*new_http_client)(const ClientOptions& options);
  vl::Result<std::unique_ptr<LocalServer>> (*new_local_server)(const LocalServerOptions& options);
  vl::Result<std::string> (*md5_hex)(std::string_view data);
  vl::Result<std::string> (*sha256)(std::string_view data);
};

using ModuleEntry = const ModuleApi* (*)();

}  // namespace vl::net
