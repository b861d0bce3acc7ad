#pragma once
// Request signers: the API key signer and the OAuth signer.

#include <memory>
#include <string>

#include "gqlapi/client.hpp"
#include "platform/base/error.hpp"

namespace vl::gqlapi {

// Puts the credential on a request; `ReSign` renews it first where it can.
class Signer {
 public:
  virtual ~Signer() = default;
  virtual vl::Status Sign(gqlapi::Request& request) = 0;
  virtual vl::Status ReSign(gqlapi::Request& request) = 0;
};

// Signs with a fixed API key in the "x-api-key" header; cannot renew it.
class KeyAuthorizer : public Signer {
 public:
  explicit KeyAuthorizer(std::string apiKeyToken) : api_key_token_(std::move(apiKeyToken)) {}
  vl::Status Sign(gqlapi::Request& request) override;
  vl::Status ReSign(gqlapi::Request& request) override { return Sign(request); }

 private:
  std::string api_key_token_;
};

// The OAuth signer for a domain and client id; the login happens on the
// first signature, not here.
std::unique_ptr<Signer> new_o_auth_signer(const std::string& domain, const std::string& client_id);

}  // namespace vl::gqlapi
