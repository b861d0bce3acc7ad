/*
 * Both calls share one held token, fetched on first need and replaced after a refusal.
 */
#include "auth/authorizer.hpp"

namespace vl::auth {

Status OAuthAuthorizer::Sign(const HeaderSetter& set_header) {
  if (!token_) {
    VL_TRY_ASSIGN(token_, authorizer_->GetToken());
  }
  set_header("Authorization", token_->IDToken);
  return {};
}

Status OAuthAuthorizer::ReSign(const HeaderSetter& set_header) {
  if (!token_) return Sign(set_header);
  OAuthToken refused = std::move(*token_);
  // A moved-from optional still counts as filled; once emptied, a failed renewal leaves the next
  // Sign to call GetToken.
  token_.reset();
  VL_TRY_ASSIGN(token_, authorizer_->renew_token(refused));
  set_header("Authorization", token_->IDToken);
  return {};
}

}  // namespace vl::auth
