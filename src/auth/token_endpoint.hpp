#pragma once
// Talking to the OAuth domain's token endpoint.

#include <string>

#include "auth/token.hpp"
#include "platform/base/error.hpp"
#include "platform/net/http_types.hpp"

namespace vl::auth {

// "https://<domain>/oauth/token"
std::string token_endpoint_url(const std::string& domain);

// POSTs `json_body` to the domain's token endpoint with content type
// "application/json" and returns the answer, whatever its status. A request
// that cannot be sent gives the transport's error unchanged.
Result<net::HttpResponse> post_token_request(const std::string& domain, std::string json_body);

// "Oauth status code <status>: <OAuth error code>"
Error oauth_status_error(int status, const std::string& error_code);

// Exchanges an authorization code for tokens. An answer other than 200
// fails with `oauth_status_error` instead of giving an empty token.
Result<OAuthToken> exchange_code(const std::string& domain, const TokenRequest& request);

}  // namespace vl::auth
