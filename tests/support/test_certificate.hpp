#pragma once
// A certificate made at test time for the local HTTPS fakes: self-signed,
// usable as its own trust anchor, valid for 127.0.0.1 and localhost.

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace vl::testing {

class TestCertificate {
 public:
  // Generates a P-256 key and a certificate (CA:TRUE, subjectAltName
  // IP:127.0.0.1 and DNS:localhost, valid from an hour ago for a week) and
  // writes both as PEM files into a directory of its own. A failure is
  // reported as a test failure and leaves valid() false.
  TestCertificate();

  [[nodiscard]] bool valid() const { return !cert_pem_.empty(); }
  // The certificate; point SSL_CERT_FILE (or a client's CA file) here.
  [[nodiscard]] const std::filesystem::path& cert_path() const { return cert_path_; }
  [[nodiscard]] const std::filesystem::path& key_path() const { return key_path_; }
  [[nodiscard]] const std::string& cert_pem() const { return cert_pem_; }
  [[nodiscard]] const std::string& key_pem() const { return key_pem_; }

 private:
  TempDir dir_;
  std::string cert_pem_;
  std::string key_pem_;
  std::filesystem::path cert_path_;
  std::filesystem::path key_path_;
};

}  // namespace vl::testing
