/*
 * Forwards the options to the httplib-backed server's factory and returns its result, errors
 * included.
 */
#include "platform/net/local_server.hpp"

#include "platform/net/impl/httplib_local_server.hpp"

namespace vl::net {

vl::Result<std::unique_ptr<LocalServer>> new_local_server(const LocalServerOptions& options) {
  return impl::HttplibLocalServer::create(options);
}

}  // namespace vl::net
