/*
 * Makes a self-signed P-256 certificate in memory with OpenSSL and stores it with its key as PEM
 * files. The constructor calls generate(), which fills the certificate in steps, signs it and
 * turns both objects into PEM text. The first step that fails ends the chain, and its error
 * travels back to the constructor, where it becomes a test failure. The OpenSSL objects are held
 * by owning pointers, so an early return frees them.
 */
#include "support/test_certificate.hpp"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/base/error.hpp"

namespace vl::testing {
namespace {

// A start in the past keeps a small clock difference from making the certificate not yet valid.
constexpr long kValidBeforeSeconds = 3600;
// 604800 seconds, counted from now and not from the start of validity.
constexpr long kValidForSeconds = 7L * 24 * 3600;

// The free function is a template argument, so the deleter needs no state. unique_ptr does not
// call it for a null pointer.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

struct Pem {
  std::string cert;
  std::string key;
};

// The failed step and OpenSSL's own reason.
Error ssl_error(const std::string& step) {
  std::string text = "test certificate: " + step;
  // Takes the oldest queued error, usually the one nearest the cause. 0 means that the queue is
  // empty, and the text then names the step alone.
  unsigned long code = ERR_get_error();
  if (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": " + std::string(buf);
  }
  // The queue belongs to the thread; entries left in it would be reported as the reason for a
  // later, unrelated failure.
  ERR_clear_error();
  return make_error(text);
}

Status set_serial(X509* cert) {
  BnPtr bn(BN_new());
  // 63 random bits with none forced, so the serial is not negative and fits in 8 bytes. The result
  // is written into the certificate's own serial field, so there is no new object to free.
  if (!bn || BN_rand(bn.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) == nullptr) {
    return fail(ssl_error("serial number"));
  }
  return {};
}

Status set_name(X509* cert) {
  // This pointer refers to the name inside the certificate, so the entries added through it change
  // the certificate directly.
  X509_NAME* name = X509_get_subject_name(cert);
  auto add = [&](const char* field, const char* value) {
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(value), -1, -1,
                                      0) == 1;
  };
  // The issuer is set last because the call copies the name as it stands at that moment. Equal
  // subject and issuer make the certificate its own issuer.
  if (!add("O", "vl test") || !add("CN", "127.0.0.1") || X509_set_issuer_name(cert, name) != 1) {
    return fail(ssl_error("subject name"));
  }
  return {};
}

Status add_extensions(X509* cert) {
  // The key identifier must exist before the authority key identifier that
  // refers to it.
  static const std::pair<int, const char*> kExtensions[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign,cRLSign"},
      {NID_ext_key_usage, "serverAuth"},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, "keyid:always"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
  };
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject here, so the authority key identifier is taken from
  // the subject key identifier already added to it.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : kExtensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    bool ok = ext != nullptr && X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed on success and on failure; null is
    // accepted.
    X509_EXTENSION_free(ext);
    if (!ok) return fail(ssl_error(std::string("extension ") + OBJ_nid2sn(nid)));
  }
  return {};
}

Result<std::string> bio_text(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // The data still belongs to the BIO and has no terminating zero, so it is copied by length.
  if (len <= 0 || data == nullptr) return fail(ssl_error("PEM output"));
  return std::string(data, static_cast<size_t>(len));
}

Result<Pem> to_pem(X509* cert, EVP_PKEY* key) {
  BioPtr cert_bio(BIO_new(BIO_s_mem()));
  BioPtr key_bio(BIO_new(BIO_s_mem()));
  // The key is written without a cipher, so it loads without a passphrase.
  if (!cert_bio || !key_bio || PEM_write_bio_X509(cert_bio.get(), cert) != 1 ||
      PEM_write_bio_PrivateKey(key_bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return fail(ssl_error("PEM encoding"));
  }
  auto cert_text = bio_text(cert_bio.get());
  if (!cert_text) return fail(cert_text.error());
  auto key_text = bio_text(key_bio.get());
  if (!key_text) return fail(key_text.error());
  return Pem{std::move(*cert_text), std::move(*key_text)};
}

Result<Pem> generate() {
  PKeyPtr key(EVP_EC_gen("P-256"));
  X509Ptr cert(X509_new());
  if (!key || !cert) return fail(ssl_error("key generation"));
  if (X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kValidBeforeSeconds) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidForSeconds) == nullptr ||
      X509_set_pubkey(cert.get(), key.get()) != 1) {
    return fail(ssl_error("certificate fields"));
  }
  VL_TRY(set_serial(cert.get()));
  VL_TRY(set_name(cert.get()));
  VL_TRY(add_extensions(cert.get()));
  // Signing comes last because the signature covers the fields and extensions set above. X509_sign
  // returns the signature's length, so 0 means failure.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return fail(ssl_error("signing"));
  return to_pem(cert.get(), key.get());
}

}  // namespace

TestCertificate::TestCertificate() {
  auto pem = generate();
  if (!pem) {
    ADD_FAILURE() << pem.error().message();
    return;
  }
  cert_path_ = dir_.write_file("cert.pem", pem->cert, 0644);
  key_path_ = dir_.write_file("key.pem", pem->key, 0600);
  // The texts are moved only now, since both writes above still read them.
  cert_pem_ = std::move(pem->cert);
  key_pem_ = std::move(pem->key);
}

}  // namespace vl::testing
