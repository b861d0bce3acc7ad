#pragma once
// The contract between the program and its two network modules: the request
// module (vl-mendora-net.so: the HTTPS client and the digests) and the login
// module (vl-mendora-login.so: the login redirect server), which only a
// browser login loads, so a request never pays for loading the server's
// libraries. Each module exports one C function, named by its entry symbol,
// that returns a pointer to its static table. Both sides are built from this
// header in one build; the version guards against a module left over from
// another build.

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/net/client_options.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/local_server.hpp"

namespace vl::net {

inline constexpr int kModuleApiVersion = 3;
inline constexpr const char* kModuleEntrySymbol = "vl_net_module_entry";
inline constexpr const char* kModuleFileName = "vl-mendora-net.so";
inline constexpr const char* kLoginModuleEntrySymbol = "vl_login_module_entry";
inline constexpr const char* kLoginModuleFileName = "vl-mendora-login.so";

// Every table starts with the version, so the loader can check it alike.
struct ModuleApi {
  int version;
  vl::Result<std::unique_ptr<HttpClient>> (*new_http_client)(const ClientOptions& options);
  vl::Result<std::string> (*md5_hex)(std::string_view data);
  vl::Result<std::string> (*sha256)(std::string_view data);
};

struct LoginModuleApi {
  int version;
  vl::Result<std::unique_ptr<LocalServer>> (*new_local_server)(const LocalServerOptions& options);
};

using ModuleEntry = const ModuleApi* (*)();
using LoginModuleEntry = const LoginModuleApi* (*)();

}  // namespace vl::net
