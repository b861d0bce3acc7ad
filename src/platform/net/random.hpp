#pragma once
// Cryptographic random bytes from the kernel.

#include <cstddef>
#include <string>

#include "platform/base/error.hpp"

namespace vl::net {

// `count` bytes from getrandom(2), or the error of the random source.
vl::Result<std::string> random_bytes(std::size_t count);

}  // namespace vl::net
