#pragma once
// Making a transport error (TransportError, declared with the other error
// kinds).

#include <memory>
#include <string>
#include <utility>

#include "platform/base/error.hpp"
#include "platform/net/url_safety.hpp"

namespace vl::net {

// The error keeps the URL without its user info, so a password written into
// it is never shown.
inline vl::Error make_transport_error(std::string method, std::string_view url, std::string reason) {
  return vl::Error(std::make_shared<TransportError>(std::move(method), without_user_info(url), std::move(reason)));
}

}  // namespace vl::net
