/*
 * Supplies random bytes from the kernel, and MD5 and SHA-256 digests from libcrypto. Both hashes
 * go through one helper that returns raw bytes or an error with OpenSSL's reason; the MD5 path
 * then spells the bytes in hexadecimal.
 */
#include "platform/net/crypto.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>

namespace vl::net {

vl::Result<std::string> random_bytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // Large requests may be answered in parts, and a signal may interrupt.
    ssize_t n = ::getrandom(out.data() + filled, count - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return vl::fail(vl::os_error("reading random bytes", errno));
    // A partial answer only moves the start forward: 256 bytes out of 300 leave 44 for the next
    // round.
    filled += static_cast<std::size_t>(n);
  }
  return out;
}

namespace {

// The digest of `data` with `md`, as raw bytes.
vl::Result<std::string> digest(std::string_view data, const EVP_MD* md, const char* name) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (md == nullptr || EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1) {
    char reason[256] = "unavailable";
    if (unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
    // Only the earliest queued error was taken; the others could otherwise surface as the reason
    // of a later failure on this thread.
    ERR_clear_error();
    return vl::fail(std::string("computing ") + name + ": " + reason);
  }
  // The size is passed because a digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace

vl::Result<std::string> md5_hex(std::string_view data) {
  auto raw = digest(data, EVP_md5(), "MD5");
  if (!raw) return raw;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(raw->size() * 2);
  for (unsigned char byte : *raw) {
    // The high half comes first: 0xa7 gives 'a', then '7'.
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

vl::Result<std::string> sha256(std::string_view data) { return digest(data, EVP_sha256(), "SHA-256"); }

}  // namespace vl::net
