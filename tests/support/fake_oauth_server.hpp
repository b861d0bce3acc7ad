#pragma once
// The OAuth domain's token endpoint as the end-to-end tests play it: HTTPS on
// 127.0.0.1 with a certificate made for the test. POST /oauth/token answers
// from the script; any other request is recorded and answered 404.
//
// With TokenPolicy::Rotate the token endpoint is played instead as hosted
// identity providers run it: every refresh hands out a new refresh token and
// retires the one presented; presenting a retired refresh token, or an
// authorization code a second time, is taken as theft and revokes the whole
// family of tokens descended from the same login, the newest included.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/scripted_server.hpp"
#include "support/test_certificate.hpp"

namespace vl::testing {

enum class TokenPolicy {
  Scripted,  // answers come from the script (push)
  Rotate,    // answers come from the rotating token issuer below
};

// Tokens the rotating issuer handed out at once.
struct IssuedTokens {
  std::string id_token;
  std::string refresh_token;
};

// The rotating token endpoint's record of what it was asked and gave out.
class RotatingIssuer {
 public:
  // Starts a family as a login would, without a code: the tokens a token
  // file planted by the test can hold.
  IssuedTokens start_family();
  // Answers one POST /oauth/token body: status and JSON body.
  std::pair<int, std::string> answer(const std::string& body);

  [[nodiscard]] size_t refresh_requests() const;
  [[nodiscard]] size_t code_exchanges() const;
  // Refused requests that presented a retired token or a used code.
  [[nodiscard]] size_t reuses() const;
  // Whether `id_token` was issued and its family still stands.
  [[nodiscard]] bool id_token_valid(const std::string& id_token) const;

 private:
  struct Family {
    bool revoked = false;
    std::string live_refresh;  // the one refresh token that may be used
  };
  IssuedTokens issue_locked(size_t family);
  std::pair<int, std::string> refresh_locked(const std::string& refresh_token);
  std::pair<int, std::string> exchange_locked(const std::string& code);

  mutable std::mutex mutex_;
  std::vector<Family> families_;
  std::map<std::string, size_t> refresh_family_;  // every refresh token issued
  std::map<std::string, size_t> id_family_;       // every ID token issued
  std::map<std::string, size_t> used_codes_;      // code → family it started
  size_t serial_ = 0;
  size_t refreshes_ = 0;
  size_t exchanges_ = 0;
  size_t reuses_ = 0;
};

class FakeOAuthServer : public ScriptedServer {
 public:
  explicit FakeOAuthServer(TokenPolicy policy = TokenPolicy::Scripted);
  ~FakeOAuthServer() override;

  // "127.0.0.1:<port>", the OAuth domain to give the program.
  [[nodiscard]] std::string host_port() const;
  // "https://127.0.0.1:<port>"
  [[nodiscard]] std::string url() const;
  [[nodiscard]] const TestCertificate& certificate() const { return certificate_; }
  // The certificate to trust, e.g. as SSL_CERT_FILE of the program.
  [[nodiscard]] const std::filesystem::path& cert_path() const { return certificate_.cert_path(); }
  // The rotating issuer (TokenPolicy::Rotate only; its requests are not in
  // the script's record).
  [[nodiscard]] RotatingIssuer& issuer() { return *issuer_; }

 private:
  TestCertificate certificate_;
  std::shared_ptr<RotatingIssuer> issuer_ = std::make_shared<RotatingIssuer>();
};

}  // namespace vl::testing
