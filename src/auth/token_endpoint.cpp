/*
 * Posts JSON bodies to the OAuth domain's token endpoint and turns the answers into tokens or
 * errors. A code exchange encodes its request, posts it, decodes the body and only then looks at
 * the status. Each post gets its client anew, so these functions keep no state between calls.
 */
#include "auth/token_endpoint.hpp"

#include <fmt/format.h>

#include "auth/token_json.hpp"
#include "platform/net/http_client.hpp"

namespace vl::auth {

std::string token_endpoint_url(const std::string& domain) { return fmt::format("https://{}/oauth/token", domain); }

Result<net::HttpResponse> post_token_request(const std::string& domain, std::string json_body) {
  // The client's default connect and low-speed limits keep a dead endpoint
  // from hanging the login.
  VL_TRY_ASSIGN(const auto client, net::new_http_client());
  net::HttpRequest request;
  request.method = "POST";
  request.url = token_endpoint_url(domain);
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = std::move(json_body);
  net::HttpResponse response;
  VL_TRY(client->send(request, response));
  return response;
}

Error oauth_status_error(int status, const std::string& error_code) {
  return make_error(fmt::format("Oauth status code {}: {}", status, error_code));
}

Result<OAuthToken> exchange_code(const std::string& domain, const TokenRequest& request) {
  VL_TRY_ASSIGN(const net::HttpResponse response, post_token_request(domain, encode_token_request(request)));
  VL_TRY_ASSIGN(OAuthToken token, decode_token(response.body));
  if (response.status != 200) {
    // The status and the body's own code both go into the message: a 403 answer with
    // {"error":"invalid_grant"} gives "Oauth status code 403: invalid_grant".
    return fail(oauth_status_error(response.status, decode_error_code(response.body)));
  }
  return token;
}

}  // namespace vl::auth
