#pragma once
// Message digests, computed by OpenSSL's libcrypto.

#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::net {

// MD5 of `data` as 32 lower-case hexadecimal digits.
vl::Result<std::string> md5_hex(std::string_view data);
// SHA-256 of `data` as 32 raw bytes.
vl::Result<std::string> sha256(std::string_view data);

}  // namespace vl::net
