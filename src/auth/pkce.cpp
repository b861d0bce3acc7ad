/*
 * Turns raw bytes, random or hashed, into base64url text for a login.
 */
#include "auth/pkce.hpp"

#include "auth/base64url.hpp"
#include "platform/net/digest.hpp"
#include "platform/net/random.hpp"

namespace vl::auth {

Result<std::string> get_random_string(std::size_t l) {
  VL_TRY_ASSIGN(const std::string bytes, net::random_bytes(l));
  return base64url_encode(bytes);
}

Result<std::string> code_challenge_of(const std::string& verifier) {
  // Hashes the verifier's characters as they stand, not the bytes they encode.
  VL_TRY_ASSIGN(const std::string digest, net::sha256(verifier));
  return base64url_encode(digest);
}

}  // namespace vl::auth
