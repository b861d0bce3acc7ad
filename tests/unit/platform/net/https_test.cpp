// HTTPS through a self-signed certificate trusted only through
// SSL_CERT_FILE / SSL_CERT_DIR.

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "fake_http_server.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/curl_client.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"

namespace vl::net {
namespace {

// Lays `pem` out as a certificate directory wants it: under the subject
// hash of the certificate, "<hash>.0". Returns the directory.
std::string hashed_cert_dir(const vl::testing::TempDir& dir, const std::string& pem) {
  // BIO_new_mem_buf reads the caller's bytes in place instead of copying them, so `pem` has to
  // stay alive and unchanged while `bio` is in use.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
  if (!cert) {
    ADD_FAILURE() << "cannot read the test certificate";
    return {};
  }
  char name[32];
  // "%08lx" pads the hash to eight lowercase hex digits, because OpenSSL looks a certificate up by
  // that exact file name: a hash of 0x1a2b3c gives "certs/001a2b3c.0". The result takes 16
  // characters and a terminator, which fits `name`.
  std::snprintf(name, sizeof name, "certs/%08lx.0", X509_subject_name_hash(cert.get()));
  dir.write_file(name, pem);
  return (dir / "certs").string();
}

TEST(HttpsClient, TrustComesFromTheCertificateEnvironment) {
  vl::testing::TestCertificate cert;
  ASSERT_TRUE(cert.valid());
  vl::testing::TempDir dir;
  const std::string cert_dir = hashed_cert_dir(dir, cert.cert_pem());
  auto tls = std::make_unique<httplib::SSLServer>(cert.cert_path().c_str(), cert.key_path().c_str());
  ASSERT_TRUE(tls->is_valid());
  testing::FakeHttpServer server(
      std::move(tls), [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });

  struct Case {
    const char* name;
    std::optional<std::string> cert_file;
    std::optional<std::string> cert_dir;
    bool trusted;
  };
  // An empty optional removes the variable, so a value set outside the test run cannot decide a
  // case.
  const Case cases[] = {
      {"file", cert.cert_path().string(), std::nullopt, true},
      {"dir", std::nullopt, cert_dir, true},
      {"neither", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // The same certificate has to match both as an IP address and as a host name.
    for (const char* host : {"127.0.0.1", "localhost"}) {
      // Both guards live until the end of the iteration, so creating the client and sending see
      // the same values, and the old ones return before the next case.
      testing::ScopedEnv file("SSL_CERT_FILE", c.cert_file);
      testing::ScopedEnv certs("SSL_CERT_DIR", c.cert_dir);
      auto client = impl::CurlHttpClient::create({});  // reads the variables now
      ASSERT_TRUE(client);
      const std::string url = std::string("https://") + host + ":" + std::to_string(server.port()) + "/";
      HttpResponse response;
      auto status = (*client)->send({.method = "POST", .url = url, .body = "{}"}, response);
      if (c.trusted) {
        ASSERT_TRUE(status) << c.name << ": " << status.error().message();
        EXPECT_EQ(response.body, "secret");
      } else {
        ASSERT_FALSE(status) << c.name;
        ASSERT_NE(status.error().find<TransportError>(), nullptr);
        // rfind with position 0 matches only at the start, so the message must begin with the
        // method and quoted URL, with the cause after them.
        EXPECT_EQ(status.error().message().rfind("Post \"" + url + "\": ", 0), 0U);
      }
    }
  }
}

}  // namespace
}  // namespace vl::net
