/*
 * Plays a token endpoint over HTTPS, answering either from the test's script or from a small
 * issuer that rotates refresh tokens. The issuer keeps tokens in families, named by their index in
 * families_; its maps lead from a presented token or code to that index, so one revoked flag cuts
 * off everything issued under it. The issuer's public methods take mutex_, because server handlers
 * and the test share the object, and the helpers ending in _locked rely on the caller holding it.
 */
#include "support/fake_oauth_server.hpp"

#include <httplib.h>

#include "support/json_helpers.hpp"

namespace vl::testing {
namespace {

std::pair<int, std::string> oauth_error(int status, const std::string& code) {
  return {status, R"({"error":")" + code + R"("})"};
}

}  // namespace

IssuedTokens RotatingIssuer::start_family() {
  std::lock_guard lock(mutex_);
  families_.emplace_back();
  return issue_locked(families_.size() - 1);
}

// Overwriting live_refresh is what retires the earlier refresh token. Its entry in refresh_family_
// stays, so a later replay is still recognised and traced to its family.
IssuedTokens RotatingIssuer::issue_locked(size_t family) {
  ++serial_;
  IssuedTokens t{"id-token-" + std::to_string(serial_), "refresh-token-" + std::to_string(serial_)};
  families_[family].live_refresh = t.refresh_token;
  refresh_family_[t.refresh_token] = family;
  id_family_[t.id_token] = family;
  return t;
}

std::pair<int, std::string> RotatingIssuer::answer(const std::string& body) {
  auto grant = json_string_member(body, "grant_type");
  std::lock_guard lock(mutex_);
  if (grant && *grant == "refresh_token") {
    ++refreshes_;
    auto token = json_string_member(body, "refresh_token");
    return refresh_locked(token ? *token : std::string());
  }
  if (grant && *grant == "authorization_code") {
    ++exchanges_;
    auto code = json_string_member(body, "code");
    return exchange_locked(code ? *code : std::string());
  }
  return oauth_error(400, "unsupported_grant_type");
}

std::pair<int, std::string> RotatingIssuer::refresh_locked(const std::string& refresh_token) {
  auto known = refresh_family_.find(refresh_token);
  if (known == refresh_family_.end()) return oauth_error(403, "invalid_grant");
  Family& family = families_[known->second];
  // Tested before the replay check, so a token of an already revoked family is refused without
  // raising reuses_ again.
  if (family.revoked) return oauth_error(403, "invalid_grant");
  // On a new issuer, start_family() gives refresh-token-1 and a refresh with it gives
  // refresh-token-2. Presenting refresh-token-1 again lands here, and from then on refresh-token-2
  // is refused as well.
  if (family.live_refresh != refresh_token) {
    ++reuses_;
    family.revoked = true;
    return oauth_error(403, "invalid_grant");
  }
  IssuedTokens t = issue_locked(known->second);
  return {200, R"({"access_token":"access-)" + t.id_token + R"(","id_token":")" + t.id_token +
                   R"(","refresh_token":")" + t.refresh_token + R"(","expires_in":86400,"token_type":"Bearer"})"};
}

std::pair<int, std::string> RotatingIssuer::exchange_locked(const std::string& code) {
  if (auto used = used_codes_.find(code); used != used_codes_.end()) {
    ++reuses_;
    families_[used->second].revoked = true;
    return oauth_error(403, "invalid_grant");
  }
  families_.emplace_back();
  // Keeping the family's index lets a second use of the code revoke the tokens that the first use
  // produced.
  used_codes_[code] = families_.size() - 1;
  IssuedTokens t = issue_locked(families_.size() - 1);
  return {200, R"({"access_token":"access-)" + t.id_token + R"(","id_token":")" + t.id_token +
                   R"(","refresh_token":")" + t.refresh_token + R"(","expires_in":86400,"token_type":"Bearer"})"};
}

size_t RotatingIssuer::refresh_requests() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

size_t RotatingIssuer::code_exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

size_t RotatingIssuer::reuses() const {
  std::lock_guard lock(mutex_);
  return reuses_;
}

bool RotatingIssuer::id_token_valid(const std::string& id_token) const {
  std::lock_guard lock(mutex_);
  auto known = id_family_.find(id_token);
  // A refresh leaves earlier ID tokens valid; only revoking their family ends them.
  return known != id_family_.end() && !families_[known->second].revoked;
}

FakeOAuthServer::FakeOAuthServer(TokenPolicy policy) {
  // Without a valid certificate the server is never started.
  if (!certificate_.valid()) return;
  auto server = std::make_unique<httplib::SSLServer>(certificate_.cert_path().c_str(), certificate_.key_path().c_str());
  // The handler holds its own shared_ptr to the issuer, so the issuer lives at least as long as
  // the route.
  if (policy == TokenPolicy::Rotate) {
    // Routes are tried in the order they were added: this one comes before
    // the script's catch-all.
    server->Post("/oauth/token", [issuer = issuer_](const httplib::Request& req, httplib::Response& res) {
      auto [status, body] = issuer->answer(req.body);
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  start(std::move(server), "POST", "/oauth/token");
}

FakeOAuthServer::~FakeOAuthServer() { stop(); }

std::string FakeOAuthServer::host_port() const { return "127.0.0.1:" + std::to_string(port()); }

std::string FakeOAuthServer::url() const { return "https://" + host_port(); }

}  // namespace vl::testing
