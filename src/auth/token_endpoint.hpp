#pragma once
// Talking to the OAuth domain's token endpoint, and what a token it sends
// must be before it is used or kept.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/token.hpp"
#include "platform/base/error.hpp"
#include "platform/net/http_client.hpp"

namespace vl::auth {

// What a token request may take. A token answer is a few kilobytes, and
// the runs waiting on the token file's lock give up after five minutes, so
// the endpoint gets far less than either.
struct TokenEndpointLimits {
  std::size_t max_answer_bytes = std::size_t{1} << 20;
  std::chrono::milliseconds time_limit = std::chrono::seconds(60);
};

// The limits of every token request from now on (tests shorten them).
void set_token_endpoint_limits(const TokenEndpointLimits& limits);
[[nodiscard]] TokenEndpointLimits token_endpoint_limits();

// "https://<domain>/oauth/token"
std::string token_endpoint_url(const std::string& domain);

// POSTs `json_body` to the domain's token endpoint with content type
// "application/json" and returns the answer, whatever its status. A request
// that cannot be sent gives the transport's error unchanged, except when
// the answer passes a limit: then the error names the limit.
Result<net::HttpResponse> post_token_request(const std::string& domain, std::string json_body);

// "Oauth status code <status>: <OAuth error code>", the code escaped.
Error oauth_status_error(int status, const std::string& error_code);

// The error of an answer other than 200: `oauth_status_error` of its
// "error" member. Its "error_description", which the error text leaves
// out, goes to a debug entry.
Error refused_request_error(const net::HttpResponse& response);

// Exchanges an authorization code for tokens. An answer other than 200
// fails with `oauth_status_error` instead of giving an empty token, and so
// does a token that could not be kept (see check_received_token).
Result<OAuthToken> exchange_code(const std::string& domain, const TokenRequest& request);

// What a token from the token endpoint must be before it is used or kept.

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
