#pragma once
// The browser login of a run: the OAuth 2.0 authorization-code flow with
// PKCE against an Auth0 domain, with the redirect received on localhost; and
// the PKCE values it sends.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "auth/token.hpp"
#include "auth/token_cache.hpp"
#include "platform/base/error.hpp"
#include "platform/net/local_server.hpp"

namespace vl::auth {

// Unpadded base64url (RFC 4648, section 5), the form of PKCE values.

// Encodes `bytes` with the alphabet A-Z a-z 0-9 - _ and no "=" padding.
std::string base64url_encode(std::string_view bytes);

// PKCE values (RFC 7636, method S256) and the random strings of a login.

// `l` bytes from the system's cryptographic random source as unpadded
// base64url (32 bytes give 43 characters).
Result<std::string> get_random_string(std::size_t l);

// The S256 challenge of `verifier`: its SHA-256 digest as unpadded base64url.
Result<std::string> code_challenge_of(const std::string& verifier);

inline constexpr int kLoginPort = 3000;
inline constexpr std::string_view kLoginPortText = "3000";
inline constexpr std::string_view kRedirectURI = "http://localhost:3000";
inline constexpr std::string_view kLoginScope = "openid profile email offline_access";
inline constexpr std::string_view kCodeChallengeMethod = "S256";
// Bytes of randomness in the state and the code verifier.
inline constexpr std::size_t kRandomLength = 32;
// How long a login waits for the browser to come back, unless set otherwise.
inline constexpr std::chrono::milliseconds kDefaultLoginTimeLimit = std::chrono::minutes(5);

class Auth0 {
 public:
  Auth0(std::string domain, std::string client_id) : Domain(std::move(domain)), ClientID(std::move(client_id)) {}
  Auth0(const Auth0&) = delete;
  Auth0& operator=(const Auth0&) = delete;

  // A usable token: the cached one if it is still valid (or renewable),
  // else the result of a browser login, which is saved in the token file.
  // Runs that need the same token file take turns (see TokenFileLock): a
  // run that finds a token renewed or a login completed by another meanwhile
  // uses that one, and a run waits up to the login time limit for another's
  // login to end.
  Result<OAuthToken> GetToken();
  // After the service refused `refused`: renews it (Invalidate) unless
  // another run has already put a different token in the token file, then
  // gets a token as GetToken does. `refused` is changed by the renewal.
  Result<OAuthToken> renew_token(OAuthToken& refused);

  // The configuration hash naming the token file: MD5 of client id followed
  // by domain, 32 lower-case hexadecimal digits.
  [[nodiscard]] Result<std::string> hash() const;

  // Makes and stores a new code verifier and returns its S256 challenge.
  Result<std::string> getCodeChallenge();
  // Makes and stores a new verifier and state and returns the authorize URL.
  Result<std::string> getAuth0LoginURL();
  // Whether the request carries the state of the login in progress (its
  // first "state" value, byte for byte).
  [[nodiscard]] bool redirect_state_matches(const net::ServerRequest& r) const;
  // Checks the browser's redirect and exchanges its code for a token.
  Result<OAuthToken> handleLoginRedirect(const net::ServerRequest& r) const;

  // How long GetToken waits for the browser to come back to localhost.
  void set_login_time_limit(std::chrono::milliseconds limit) { login_time_limit_ = limit; }
  [[nodiscard]] std::chrono::milliseconds login_time_limit() const { return login_time_limit_; }

  // The state and verifier of the login in progress (empty before).
  [[nodiscard]] std::string current_state() const;
  [[nodiscard]] std::string current_code_verifier() const;

  const std::string Domain;
  const std::string ClientID;

 private:
  [[nodiscard]] TokenOwner owner(const std::string& config_hash) const;
  // The token file's token (renewed when expired), else a browser login;
  // called with the token file's lock held.
  Result<OAuthToken> load_or_login(const std::string& config_hash);
  // Runs the browser login and saves its token under `config_hash`.
  Result<OAuthToken> login(const std::string& config_hash);
  // Clears the state and verifier of an earlier login.
  void forget_login();

  // state and codeVerifier are written by the waiting command and read by
  // the redirect handlers on the server's threads.
  mutable std::mutex mutex_;
  std::string state_;
  std::string codeVerifier;
  std::chrono::milliseconds login_time_limit_ = kDefaultLoginTimeLimit;
};

}  // namespace vl::auth
