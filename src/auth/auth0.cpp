#include "auth/auth0.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "auth/browser.hpp"
#include "auth/duration_text.hpp"
#include "auth/login_server.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_endpoint.hpp"
#include "auth/token_json.hpp"
#include "auth/token_lock.hpp"
#include "platform/logging/logger.hpp"
#include "platform/net/crypto.hpp"
#include "platform/text/utf8.hpp"

namespace vl::auth {
namespace {

// The first value of query parameter `name`, or none.
const std::string* first_value(const net::ServerRequest& r, std::string_view name) {
  for (const auto& p : r.query) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

// Ends a login on every way out: handlers still waiting are released (and
// later ones dropped) before the server is closed, which waits for them.
class LoginSession {
 public:
  LoginSession(std::shared_ptr<LoginHandover> handover, AuthPageServer& server)
      : handover_(std::move(handover)), server_(server) {}
  ~LoginSession() {
    handover_->close();
    server_.close();
  }
  LoginSession(const LoginSession&) = delete;
  LoginSession& operator=(const LoginSession&) = delete;

 private:
  std::shared_ptr<LoginHandover> handover_;
  AuthPageServer& server_;
};

Error login_timeout_error(std::chrono::milliseconds limit) {
  return make_error(fmt::format("login timed out: the browser did not come back to localhost:{} within {}",
                                kLoginPortText, duration_text(limit)));
}

Error browser_error(const Error& cause) {
  return make_error(fmt::format("cannot open the Internet browser for authentication: {}", cause.message()));
}

// The authorization server's refusal, as its redirect words it. Both texts
// come from outside and are shown escaped.
Error refusal_error(const std::string& code, const std::string* description) {
  std::string text = "the authorization server refused the login: " + text::printable_text(code);
  if (description != nullptr && !description->empty()) text += " (" + text::printable_text(*description) + ")";
  return make_error(std::move(text));
}

}  // namespace

Result<std::string> Auth0::hash() const { return net::md5_hex(ClientID + Domain); }

std::string Auth0::current_state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::string Auth0::current_code_verifier() const {
  std::lock_guard lock(mutex_);
  return codeVerifier;
}

Result<std::string> Auth0::getCodeChallenge() {
  VL_TRY_ASSIGN(const std::string verifier, get_random_string(kRandomLength));
  {
    std::lock_guard lock(mutex_);
    codeVerifier = verifier;
  }
  return code_challenge_of(verifier);
}

Result<std::string> Auth0::getAuth0LoginURL() {
  VL_TRY_ASSIGN(const std::string challenge, getCodeChallenge());
  VL_TRY_ASSIGN(const std::string new_state, get_random_string(kRandomLength));
  {
    std::lock_guard lock(mutex_);
    state_ = new_state;
  }
  return fmt::format(
      "https://{}/authorize?response_type=code&client_id={}&code_challenge={}"
      "&code_challenge_method={}&redirect_uri={}&scope={}&state={}",
      Domain, ClientID, challenge, kCodeChallengeMethod, kRedirectURI, kLoginScope, new_state);
}

bool Auth0::redirect_state_matches(const net::ServerRequest& r) const {
  const std::string* got_state = first_value(r, "state");
  std::lock_guard lock(mutex_);
  // Before the login URL is made there is no state that a redirect could match.
  return got_state != nullptr && !state_.empty() && *got_state == state_;
}

Result<OAuthToken> Auth0::handleLoginRedirect(const net::ServerRequest& r) const {
  if (!redirect_state_matches(r)) return fail("Received invalid oauth state");
  TokenRequest body{.GrantType = "authorization_code", .ClientID = ClientID};
  {
    std::lock_guard lock(mutex_);
    body.CodeVerifier = codeVerifier;
  }
  // A login the user cancelled, or the server refused, comes back with an
  // error instead of a code (RFC 6749, section 4.1.2.1).
  if (const std::string* error = first_value(r, "error"); error != nullptr) {
    return fail(refusal_error(*error, first_value(r, "error_description")));
  }
  const std::string* code = first_value(r, "code");
  if (code == nullptr) return fail("Missing code in request");
  body.Code = *code;
  body.RedirectURI = std::string(kRedirectURI);
  return exchange_code(Domain, body);
}

TokenOwner Auth0::owner(const std::string& config_hash) const { return {config_hash, Domain, ClientID}; }

Result<OAuthToken> Auth0::GetToken() {
  VL_TRY_ASSIGN(const std::string config_hash, hash());
  // A valid token is used as it is read; only a token that needs renewing,
  // or none at all, calls for the token file's lock.
  if (auto cached = peek_token_file(owner(config_hash)); cached && !cached->Expired()) {
    logging::debug("Found valid token in the .token file", {});
    return std::move(*cached);
  }
  auto lock = TokenFileLock::take(getTokenPath(config_hash), login_time_limit_);
  if (!lock) return fail(lock.error());
  return load_or_login(config_hash);
}

Result<OAuthToken> Auth0::renew_token(OAuthToken& refused) {
  VL_TRY_ASSIGN(const std::string config_hash, hash());
  auto lock = TokenFileLock::take(getTokenPath(config_hash), login_time_limit_);
  if (!lock) return fail(lock.error());
  // Another run may have renewed the token already: then its refresh token
  // is the only one still good, and the file holds what to use.
  auto current = peek_token_file(owner(config_hash));
  const bool replaced =
      current && (current->IDToken != refused.IDToken || current->RefreshToken != refused.RefreshToken);
  if (!replaced) refused.Invalidate();
  return load_or_login(config_hash);
}

Result<OAuthToken> Auth0::load_or_login(const std::string& config_hash) {
  if (auto cached = loadTokenFromFile(owner(config_hash))) {
    logging::debug("Found valid token in the .token file", {});
    return std::move(*cached);
  }
  return login(config_hash);
}

void Auth0::forget_login() {
  std::lock_guard lock(mutex_);
  state_.clear();
  codeVerifier.clear();
}

Result<OAuthToken> Auth0::login(const std::string& config_hash) {
  // A redirect carrying the state of an earlier login must not be accepted
  // while the server already listens and the new state is not made yet.
  forget_login();
  auto handover = std::make_shared<LoginHandover>();
  auto server = newAuthPageServer(*this, handover);
  if (!server) return fail(server.error());
  LoginSession session(handover, *server);
  VL_TRY(serveAuthPage(*server));

  auto url = getAuth0LoginURL();
  if (!url) {
    return fail(fmt::format("cannot generate login url for authentication: {}", url.error().message()));
  }
  // The opener may run the browser itself and end only when the browser
  // closes: the redirect is taken whenever it comes, and the opener's
  // failure ends the login only while no redirect has come.
  auto opened = start_browser(*url, [handover, claim = server->claim()](Status outcome) {
    if (!outcome && claim->give_up()) handover->offer(fail(browser_error(outcome.error())));
  });
  if (!opened) return fail(browser_error(opened.error()));
  auto result = handover->take(login_time_limit_);
  if (!result) return fail(login_timeout_error(login_time_limit_));
  if (!*result) return fail(result->error());

  OAuthToken token = std::move(**result);
  token.ClientID = ClientID;
  token.Domain = Domain;
  if (auto saved = token.save(config_hash); !saved) {
    logging::debug("saving access token", {{"error", logging::error_field(saved.error())}});
  }
  return token;
}

std::string base64url_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n =
        (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint32_t(uint8_t(bytes[i + 2]));
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
  if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
  out += kAlphabet[(n >> 18) & 63];
  out += kAlphabet[(n >> 12) & 63];
  if (rest == 2) out += kAlphabet[(n >> 6) & 63];
  return out;
}

Result<std::string> get_random_string(std::size_t l) {
  VL_TRY_ASSIGN(const std::string bytes, net::random_bytes(l));
  return base64url_encode(bytes);
}

Result<std::string> code_challenge_of(const std::string& verifier) {
  VL_TRY_ASSIGN(const std::string digest, net::sha256(verifier));
  return base64url_encode(digest);
}

}  // namespace vl::auth
