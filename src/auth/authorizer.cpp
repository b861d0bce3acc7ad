#include "auth/authorizer.hpp"

namespace vl::auth {

Status OAuthAuthorizer::Sign(const HeaderSetter& set_header) {
  if (!token_) {
    auto token = authorizer_->GetToken();
    if (!token) return fail(token.error());
    token_ = std::move(*token);
  }
  set_header("Authorization", token_->IDToken);
  return {};
}

Status OAuthAuthorizer::ReSign(const HeaderSetter& set_header) {
  if (!token_) return Sign(set_header);
  OAuthToken refused = std::move(*token_);
  token_.reset();
  auto token = authorizer_->RenewToken(refused);
  if (!token) return fail(token.error());
  token_ = std::move(*token);
  set_header("Authorization", token_->IDToken);
  return {};
}

}  // namespace vl::auth
