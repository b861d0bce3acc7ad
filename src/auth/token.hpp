#pragma once
// The cached OAuth token, which is also the record of the token file, and
// the bodies exchanged with the OAuth domain's token endpoint.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/error.hpp"
#include "platform/json/desc.hpp"
#include "platform/json/timestamp.hpp"

namespace vl::auth {

struct OAuthToken {
  std::string AccessToken;
  std::string RefreshToken;
  std::string IDToken;  // the credential put on API requests
  std::string TokenType;
  int64_t ExpiresIn = 0;  // lifetime in seconds as the token endpoint gave it
  std::optional<json::Timestamp> ExpiresInDate;
  std::string Domain;  // where the token was obtained; refresh talks to it
  std::string ClientID;
  std::string Hash;  // the configuration hash naming the token file

  static const json::RecordDesc& describe();

  // True without an expiry date, or when it is less than five minutes away.
  [[nodiscard]] bool Expired() const;
  // Stamps the token (Hash, expiry = now + ExpiresIn) and replaces the token
  // file of `configHash` with it.
  Status save(const std::string& config_hash);
  // Renews the token with its refresh token at its own domain and saves it.
  Status refresh();
  // Renews the token; when that fails, deletes its token file so that the
  // next login goes through the browser. Reports nothing.
  void Invalidate();
};

// The body of a refresh: grant type "refresh_token".
struct RefreshTokenRequest {
  std::string GrantType;
  std::string RefreshToken;
  std::string ClientID;

  static const json::RecordDesc& describe();
};

// The members of the token endpoint's answer to a refresh that are read.
struct RefreshTokenResponse {
  std::string AccessToken;
  std::string IDToken;
  int64_t ExpiresIn = 0;
  std::string Error;  // the OAuth error code of a refused request
  std::string RefreshToken;

  static const json::RecordDesc& describe();
};

// The body of the code exchange at the end of a browser login.
struct TokenRequest {
  std::string GrantType;
  std::string ClientID;
  std::string CodeVerifier;
  std::string Code;
  std::string RedirectURI;

  static const json::RecordDesc& describe();
};

}  // namespace vl::auth
