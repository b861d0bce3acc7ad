#pragma once
// Signs API requests with the OAuth ID token of the run.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/auth0.hpp"
#include "auth/token.hpp"
#include "platform/base/error.hpp"

namespace vl::auth {

// Sets a request header, replacing any earlier value of it.
using HeaderSetter = std::function<void(std::string name, std::string value)>;

class OAuthAuthorizer {
 public:
  // No token is fetched and no browser opened until the first Sign.
  explicit OAuthAuthorizer(std::unique_ptr<Auth0> authorizer) : authorizer_(std::move(authorizer)) {}
  OAuthAuthorizer(std::string domain, std::string client_id)
      : OAuthAuthorizer(std::make_unique<Auth0>(std::move(domain), std::move(client_id))) {}

  // Puts the held token's ID token in the "Authorization" header, getting a
  // token first (token file or browser login) when none is held.
  Status Sign(const HeaderSetter& set_header);
  // After the service refused the token: invalidates and drops it (unless
  // another run has saved a different token meanwhile), then signs again
  // with a token obtained afresh.
  Status ReSign(const HeaderSetter& set_header);

  [[nodiscard]] Auth0& login() { return *authorizer_; }
  [[nodiscard]] const std::optional<OAuthToken>& held_token() const { return token_; }

 private:
  std::optional<OAuthToken> token_;
  std::unique_ptr<Auth0> authorizer_;
};

}  // namespace vl::auth
