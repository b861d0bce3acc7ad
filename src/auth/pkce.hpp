#pragma once
// PKCE values (RFC 7636, method S256) and the random strings of a login.

#include <cstddef>
#include <string>

#include "platform/base/error.hpp"

namespace vl::auth {

// `l` bytes from the system's cryptographic random source as unpadded
// base64url (32 bytes give 43 characters).
Result<std::string> get_random_string(std::size_t l);

// The S256 challenge of `verifier`: its SHA-256 digest as unpadded base64url.
Result<std::string> code_challenge_of(const std::string& verifier);

}  // namespace vl::auth
