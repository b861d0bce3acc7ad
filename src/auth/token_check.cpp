/*
 * Decides whether a token just received may be used and kept. check_received_token first clamps
 * the lifetime in the caller's token, then searches the three token strings for unprintable bytes,
 * and last encodes a filled-in copy to measure the file it would take. The first check that fails
 * ends the sequence with an error naming the member or the size.
 */
#include "auth/token_check.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "auth/token_json.hpp"
#include "platform/json/timestamp.hpp"

namespace vl::auth {
namespace {

constexpr std::string_view kUnusable = "the token endpoint's answer cannot be used: ";

// The first byte of `value` that is not printable ASCII (RFC 6749's VSCHAR),
// or none.
const char* first_unfit_byte(std::string_view value) {
  auto unfit = std::find_if(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte > 0x7E;
  });
  // The pointer leads into the caller's buffer, so check_printable can subtract value.data() to
  // get the offset: "ab" followed by a line feed gives 0x0a at offset 2. An empty value passes.
  return unfit == value.end() ? nullptr : &*unfit;
}

Status check_printable(std::string_view member, std::string_view value) {
  const char* unfit = first_unfit_byte(value);
  if (unfit == nullptr) return {};
  return fail(fmt::format("{}its {} holds a byte that an HTTP header cannot carry (0x{:02x} at offset {})", kUnusable,
                          member, static_cast<unsigned char>(*unfit), unfit - value.data()));
}

// The token as save() would write it, its time stamp in its longest form.
OAuthToken as_saved(const OAuthToken& token, std::string_view domain, std::string_view client_id) {
  OAuthToken saved = token;
  saved.Domain = domain;
  saved.ClientID = client_id;
  if (saved.Hash.empty()) saved.Hash = std::string(32, '0');
  const int64_t expiry = json::Timestamp::now_utc().unix_seconds() + token.ExpiresIn;
  saved.ExpiresInDate = json::Timestamp::from_unix(expiry, 999'999'999).to_local();
  return saved;
}

}  // namespace

int64_t clamped_lifetime(int64_t seconds) { return std::clamp<int64_t>(seconds, 0, kMaxTokenLifetimeSeconds); }

Status check_received_token(OAuthToken& token, std::string_view domain, std::string_view client_id) {
  // Clamping has to come before as_saved, which adds ExpiresIn to the current time: an unbounded
  // number from the answer could overflow that sum.
  token.ExpiresIn = clamped_lifetime(token.ExpiresIn);
  VL_TRY(check_printable("id_token", token.IDToken));
  VL_TRY(check_printable("access_token", token.AccessToken));
  VL_TRY(check_printable("refresh_token", token.RefreshToken));
  const size_t file_bytes = encode_token(as_saved(token, domain, client_id)).size();
  if (file_bytes > kMaxTokenFileBytes) {
    return fail(fmt::format("{}its token file would take {} bytes, more than the {} a token file may hold", kUnusable,
                            file_bytes, kMaxTokenFileBytes));
  }
  return {};
}

}  // namespace vl::auth
