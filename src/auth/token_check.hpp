#pragma once
// What a token from the token endpoint must be before it is used or kept.

#include <cstdint>
#include <string_view>

#include "auth/token.hpp"
#include "platform/base/error.hpp"

namespace vl::auth {

// The longest lifetime a token is given: far beyond any real token, and
// well within what a time stamp can hold.
inline constexpr int64_t kMaxTokenLifetimeSeconds = int64_t{100} * 366 * 86400;

// `seconds` brought within 0 and kMaxTokenLifetimeSeconds.
[[nodiscard]] int64_t clamped_lifetime(int64_t seconds);

// Checks the token the endpoint just sent, as it would be saved for
// `domain` and `client_id`: its access, refresh and ID tokens must be
// printable ASCII (the ID token is sent as a header value, and what a file
// or a header cannot carry faithfully could never be used), and its token
// file must not pass what the token file's reader accepts. Its lifetime is
// clamped (clamped_lifetime).
Status check_received_token(OAuthToken& token, std::string_view domain, std::string_view client_id);

}  // namespace vl::auth
