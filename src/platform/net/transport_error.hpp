#pragma once
// Making a transport error (TransportError, declared with the other error
// kinds). Header-only on purpose: the network module creates these errors
// and must not link against the program's own libraries.

#include <memory>
#include <string>
#include <utility>

#include "platform/base/error.hpp"

namespace vl::net {

inline vl::Error make_transport_error(std::string method, std::string url, std::string reason) {
  return vl::Error(std::make_shared<TransportError>(std::move(method), std::move(url), std::move(reason)));
}

}  // namespace vl::net
