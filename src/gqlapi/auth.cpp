/*
 * Puts a credential into a request's header map, either a fixed key stored as given or the headers
 * that the OAuth authorizer hands to a callback.
 */
#include "gqlapi/auth.hpp"

#include "auth/authorizer.hpp"

namespace vl::gqlapi {
namespace {

// Adapts the OAuth login's authorizer to the runner's signer interface.
class OAuthSigner : public Signer {
 public:
  OAuthSigner(const std::string& domain, const std::string& client_id) : authorizer_(domain, client_id) {}

  vl::Status Sign(gqlapi::Request& request) override { return authorizer_.Sign(setter(request)); }
  vl::Status ReSign(gqlapi::Request& request) override { return authorizer_.ReSign(setter(request)); }

 private:
  static auth::HeaderSetter setter(gqlapi::Request& request) {
    // Holds the request by reference, so the setter must not outlive the signing call. Assigning a
    // one-element list replaces an earlier value, so signing again leaves one credential.
    return [&request](std::string name, std::string value) { request.Header[std::move(name)] = {std::move(value)}; };
  }

  auth::OAuthAuthorizer authorizer_;
};

}  // namespace

vl::Status KeyAuthorizer::Sign(gqlapi::Request& request) {
  request.Header["x-api-key"] = {api_key_token_};
  return {};
}

std::unique_ptr<Signer> new_o_auth_signer(const std::string& domain, const std::string& client_id) {
  return std::make_unique<OAuthSigner>(domain, client_id);
}

}  // namespace vl::gqlapi
