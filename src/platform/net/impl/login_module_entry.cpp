/*
 * Offers the local server's factory through a constant function table, whose address the exported
 * function returns; the table points at a wrapper, so an exception during creation comes back as
 * an error result.
 */
#include "platform/net/impl/login_module_entry.hpp"

#include "platform/net/impl/guarded.hpp"
#include "platform/net/impl/httplib_local_server.hpp"

namespace vl::net::impl {

namespace {

vl::Result<std::unique_ptr<LocalServer>> guarded_new_local_server(const LocalServerOptions& options) {
  return guarded("creating the local server", [&] { return HttplibLocalServer::create(options); });
}

constexpr LoginModuleApi kLoginApi{
    .version = kModuleApiVersion,
    .new_local_server = &guarded_new_local_server,
};

}  // namespace

}  // namespace vl::net::impl

extern "C" const vl::net::LoginModuleApi* vl_login_module_entry() { return &vl::net::impl::kLoginApi; }
