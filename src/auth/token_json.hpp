#pragma once
// JSON forms of the token records.

#include <string>
#include <string_view>

#include "auth/token.hpp"
#include "platform/base/error.hpp"

namespace vl::auth {

// The token file's content: compact, the nine members in order.
std::string encode_token(const OAuthToken& token);
// Reads a token; unknown members are ignored, missing ones left empty.
Result<OAuthToken> decode_token(std::string_view text);

std::string encode_token_request(const TokenRequest& request);
std::string encode_refresh_request(const RefreshTokenRequest& request);
Result<RefreshTokenResponse> decode_refresh_response(std::string_view text);
// The "error" member of an OAuth answer; empty when absent or unreadable.
std::string decode_error_code(std::string_view text);

}  // namespace vl::auth
