#include "auth/token.hpp"

#include <fmt/format.h>

#include "auth/secret_file.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_endpoint.hpp"
#include "auth/token_json.hpp"
#include "platform/logging/logger.hpp"

namespace vl::auth {
namespace {

// A token counts as expired this long before its expiry date, so that it
// does not run out in the middle of a command.
constexpr int64_t kExpiryMarginSeconds = 300;

Error save_error(WriteStep step, const Error& cause) {
  const char* what = step == WriteStep::Open    ? "open oauth token file "
                     : step == WriteStep::Write ? "write oauth token file "
                                                : "replace oauth token file ";
  return wrap_error(what + cause.message(), cause);
}

}  // namespace

bool OAuthToken::Expired() const {
  if (!ExpiresInDate) return true;
  return json::Timestamp::now_utc().add_seconds(kExpiryMarginSeconds) > *ExpiresInDate;
}

Status OAuthToken::save(const std::string& config_hash) {
  Hash = config_hash;
  // A lifetime beyond what a time stamp holds would write a date that the
  // next run cannot read, and so lose the refresh token with the file.
  ExpiresInDate = json::Timestamp::now_utc().add_seconds(clamped_lifetime(ExpiresIn)).to_local();
  const std::string path = getTokenPath(config_hash);
  make_private_dirs(path);
  // Secrets go nowhere that others could read, replace or link away.
  if (auto safe = check_private_folder(path); !safe) return fail(save_error(WriteStep::Open, safe.error()));
  auto written = replace_file_atomically(path, encode_token(*this));
  if (!written) return fail(save_error(written.error().step, written.error().cause));
  return {};
}

Status OAuthToken::refresh() {
  // The endpoint can only refuse a refresh without a refresh token: the
  // caller goes to the browser login instead.
  if (RefreshToken.empty()) return fail("the token has no refresh token to renew it with");
  RefreshTokenRequest request{.GrantType = "refresh_token", .RefreshToken = RefreshToken, .ClientID = ClientID};
  VL_TRY_ASSIGN(const net::HttpResponse response, post_token_request(Domain, encode_refresh_request(request)));
  VL_TRY_ASSIGN(const RefreshTokenResponse answer, decode_refresh_response(response.body));
  if (response.status != 200) return fail(refused_request_error(response));

  OAuthToken renewed = *this;
  renewed.AccessToken = answer.AccessToken;
  renewed.IDToken = answer.IDToken;
  renewed.ExpiresIn = answer.ExpiresIn;
  // A server may keep the refresh token unchanged by leaving it out of the
  // answer (RFC 6749, section 6); the one we hold then stays valid.
  if (!answer.RefreshToken.empty()) renewed.RefreshToken = answer.RefreshToken;
  VL_TRY(check_received_token(renewed, Domain, ClientID));
  *this = std::move(renewed);
  // The renewed token is usable for this run even when it cannot be kept.
  if (auto saved = save(Hash); !saved) {
    logging::debug("saving access token", {{"error", logging::error_field(saved.error())}});
  }
  return {};
}

void OAuthToken::Invalidate() {
  if (refresh()) return;
  // Only ever the file that the configuration names, and only in a folder
  // fit for it.
  if (!is_config_hash(Hash)) return;
  const std::string path = getTokenPath(Hash);
  if (check_private_folder(path)) remove_file_quietly(path);
}

}  // namespace vl::auth
