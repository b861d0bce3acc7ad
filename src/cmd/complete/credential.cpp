#include "cmd/complete/credential.hpp"

#include <optional>
#include <string>

#include "auth/auth0.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_endpoint.hpp"
#include "auth/token_lock.hpp"

namespace vl::cmd::complete {
namespace {

// The longest wait for another run that holds the token file's lock.
constexpr std::chrono::milliseconds kLockWait{500};

class CachedTokenSigner final : public gqlapi::Signer {
 public:
  CachedTokenSigner(auth::TokenOwner owner, auth::OAuthToken token, const Deadline& deadline)
      : owner_(std::move(owner)), token_(std::move(token)), deadline_(deadline) {}

  vl::Status Sign(gqlapi::Request& request) override {
    if (token_.Expired()) VL_TRY(renew());
    request.Header["Authorization"] = {token_.IDToken};
    return {};
  }
  vl::Status ReSign(gqlapi::Request&) override { return fail("the token was refused; completion does not log in"); }

 private:
  // Renews the token under the token file's lock, unless another run did
  // meanwhile. A renewal that fails leaves the file as it was: the next
  // command run by hand decides what becomes of it.
  vl::Status renew() {
    auto lock =
        auth::TokenFileLock::take(auth::getTokenPath(owner_.config_hash), std::min(kLockWait, deadline_.left()));
    if (!lock) return fail(lock.error());
    if (auto current = auth::peek_token_file(owner_); current && !current->Expired()) {
      token_ = std::move(*current);
      return {};
    }
    auth::TokenEndpointLimits limits = auth::token_endpoint_limits();
    limits.time_limit = deadline_.left();
    auth::set_token_endpoint_limits(limits);
    return token_.refresh();
  }

  auth::TokenOwner owner_;
  auth::OAuthToken token_;
  const Deadline& deadline_;
};

}  // namespace

std::unique_ptr<gqlapi::Signer> completion_signer(const cli::Config& config, const Deadline& deadline) {
  if (!config.APIKey.empty()) return std::make_unique<gqlapi::KeyAuthorizer>(config.APIKey);
  const auth::Auth0 login(config.OAuthDomain, config.OAuthClientID);
  auto hash = login.hash();
  if (!hash) return nullptr;
  auth::TokenOwner owner{*hash, config.OAuthDomain, config.OAuthClientID};
  std::optional<auth::OAuthToken> token = auth::peek_token_file(owner);
  if (!token) return nullptr;
  return std::make_unique<CachedTokenSigner>(std::move(owner), std::move(*token), deadline);
}

}  // namespace vl::cmd::complete
