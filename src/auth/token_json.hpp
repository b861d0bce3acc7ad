#pragma once
// JSON forms of the token records.

#include <cstddef>
#include <string>
#include <string_view>

#include "auth/token.hpp"
#include "platform/base/error.hpp"

namespace vl::auth {

// The largest token file that is read back: a token file is a few
// kilobytes, and anything far larger is not ours.
inline constexpr std::size_t kMaxTokenFileBytes = std::size_t{1} << 20;

// The token file's content: compact, the nine members in order.
std::string encode_token(const OAuthToken& token);
// Reads a token; unknown members are ignored, missing ones left empty.
Result<OAuthToken> decode_token(std::string_view text);

std::string encode_token_request(const TokenRequest& request);
std::string encode_refresh_request(const RefreshTokenRequest& request);
Result<RefreshTokenResponse> decode_refresh_response(std::string_view text);
// The members of an OAuth error answer (RFC 6749, section 5.2) that are read.
struct OAuthErrorAnswer {
  std::string Error;              // "error", the OAuth error code
  std::string error_description;  // "error_description", for people

  static const json::RecordDesc& describe();
};
// The error members of an OAuth answer; empty when absent or unreadable.
OAuthErrorAnswer decode_error_answer(std::string_view text);

}  // namespace vl::auth
