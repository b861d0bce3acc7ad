#pragma once
// The OAuth domain's token endpoint as the end-to-end tests play it: HTTPS on
// 127.0.0.1 with a certificate made for the test. POST /oauth/token answers
// from the script; any other request is recorded and answered 404.

#include <filesystem>
#include <string>

#include "support/scripted_server.hpp"
#include "support/test_certificate.hpp"

namespace vl::testing {

class FakeOAuthServer : public ScriptedServer {
 public:
  FakeOAuthServer();
  ~FakeOAuthServer() override;

  // "127.0.0.1:<port>", the OAuth domain to give the program.
  [[nodiscard]] std::string host_port() const;
  // "https://127.0.0.1:<port>"
  [[nodiscard]] std::string url() const;
  [[nodiscard]] const TestCertificate& certificate() const { return certificate_; }
  // The certificate to trust, e.g. as SSL_CERT_FILE of the program.
  [[nodiscard]] const std::filesystem::path& cert_path() const { return certificate_.cert_path(); }

 private:
  TestCertificate certificate_;
};

}  // namespace vl::testing
