#include "auth/pkce.hpp"

#include "auth/base64url.hpp"
#include "platform/net/digest.hpp"
#include "platform/net/random.hpp"

namespace vl::auth {

Result<std::string> getRandomString(std::size_t l) {
  auto bytes = net::RandomBytes(l);
  if (!bytes) return fail(bytes.error());
  return base64url_encode(*bytes);
}

Result<std::string> code_challenge_of(const std::string& verifier) {
  auto digest = net::Sha256(verifier);
  if (!digest) return fail(digest.error());
  return base64url_encode(*digest);
}

}  // namespace vl::auth
