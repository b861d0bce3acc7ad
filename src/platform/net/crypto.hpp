#pragma once
// The cryptographic helpers: random bytes from the kernel and message
// digests computed by OpenSSL's libcrypto.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::net {

// Cryptographic random bytes from the kernel.

// `count` bytes from getrandom(2), or the error of the random source.
vl::Result<std::string> random_bytes(std::size_t count);

// Message digests, computed by OpenSSL's libcrypto.

// MD5 of `data` as 32 lower-case hexadecimal digits.
vl::Result<std::string> md5_hex(std::string_view data);
// SHA-256 of `data` as 32 raw bytes.
vl::Result<std::string> sha256(std::string_view data);

}  // namespace vl::net
