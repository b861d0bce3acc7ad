#pragma once
// Talking to the OAuth domain's token endpoint.

#include <chrono>
#include <cstddef>
#include <string>

#include "auth/token.hpp"
#include "platform/base/error.hpp"
#include "platform/net/http_types.hpp"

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

}  // namespace vl::auth
