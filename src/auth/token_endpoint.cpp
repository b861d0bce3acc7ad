/*
 * Sends JSON requests to a domain's OAuth token endpoint and turns the answers into tokens or
 * errors. post_token_request carries out the exchange under the shared limits and returns an
 * answer of whatever status; exchange_code builds on it, decoding the answer and giving back a
 * token only for status 200 and after check_received_token has passed it. Failures to send go
 * through send_error, which rewords those caused by a limit, and refusals go through
 * refused_request_error. The limits are process-wide state behind a mutex, so they must be set
 * before the request they are meant for.
 */
#include "auth/token_endpoint.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "auth/token_json.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/logging/logger.hpp"
#include "platform/net/http_client.hpp"
#include "platform/text/strings.hpp"
#include "platform/text/utf8.hpp"

namespace vl::auth {
namespace {

// Guards current_limits. Readers get a copy made under the lock, so a request never sees one old
// and one new limit.
std::mutex limits_mutex;
TokenEndpointLimits current_limits;

// The transport refused an answer larger than the client's body limit.
bool answer_too_large(const Error& err) {
  const auto* transport = err.find<net::TransportError>();
  // The match relies on the wording of the HTTP client's reason. If that wording changes, the
  // limit is no longer recognised and send_error passes the plain transport error on.
  return transport != nullptr && transport->reason().starts_with("response body exceeds");
}

// The transport gave up at the client's overall time limit; libcurl's
// clock may stop a little short of ours, so its word counts too.
bool ran_out_of_time(const Error& err, const TokenEndpointLimits& limits, std::chrono::steady_clock::duration taken) {
  const auto* transport = err.find<net::TransportError>();
  // Either sign is enough: with a limit of 60 s, a failure after 60.2 s counts whatever its
  // reason, and one after 59.99 s counts only if the transport itself speaks of the time limit.
  return taken >= limits.time_limit ||
         (transport != nullptr && transport->reason().starts_with("no complete answer within"));
}

// The transport's error, or one naming the token endpoint's limit that the
// request ran into.
Error send_error(const Error& err, const std::string& url, const TokenEndpointLimits& limits,
                 std::chrono::steady_clock::duration taken) {
  // Time is tested first, so a request that passed both limits is reported as a timeout.
  if (ran_out_of_time(err, limits, taken)) {
    return net::make_transport_error(
        "POST", url, "the token endpoint did not answer within " + text::seconds_text(limits.time_limit));
  }
  if (answer_too_large(err)) {
    return net::make_transport_error(
        "POST", url, fmt::format("the token endpoint's answer exceeds {} bytes", limits.max_answer_bytes));
  }
  return err;
}

}  // namespace

void set_token_endpoint_limits(const TokenEndpointLimits& limits) {
  std::lock_guard lock(limits_mutex);
  current_limits = limits;
}

TokenEndpointLimits token_endpoint_limits() {
  std::lock_guard lock(limits_mutex);
  return current_limits;
}

std::string token_endpoint_url(const std::string& domain) { return fmt::format("https://{}/oauth/token", domain); }

Result<net::HttpResponse> post_token_request(const std::string& domain, std::string json_body) {
  // The client's connect limit keeps a dead endpoint from hanging the
  // login; the time limit, one that drips its answer.
  const TokenEndpointLimits limits = token_endpoint_limits();
  // The client's settings and the error text come from the same copy of the limits, so the message
  // names the limit that was in force even if another thread changes them meanwhile.
  net::ClientOptions options;
  options.max_body_bytes = limits.max_answer_bytes;
  options.total_timeout = limits.time_limit;
  VL_TRY_ASSIGN(const auto client, net::new_http_client(options));
  net::HttpRequest request;
  request.method = "POST";
  request.url = token_endpoint_url(domain);
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = std::move(json_body);
  net::HttpResponse response;
  // Timing starts after the client is built, so only the sending counts towards the limit, and a
  // steady clock keeps changes of the system time out of it.
  const auto started = std::chrono::steady_clock::now();
  if (auto sent = client->send(request, response); !sent) {
    return fail(send_error(sent.error(), request.url, limits, std::chrono::steady_clock::now() - started));
  }
  return response;
}

Error oauth_status_error(int status, const std::string& error_code) {
  // The code is text chosen by the server, so it is escaped before it reaches a terminal or a log.
  return make_error(fmt::format("Oauth status code {}: {}", status, text::printable_text(error_code)));
}

Error refused_request_error(const net::HttpResponse& response) {
  const OAuthErrorAnswer answer = decode_error_answer(response.body);
  // An unreadable body leaves both members empty: nothing is logged then, and the error carries
  // the status with no code after the colon.
  if (!answer.error_description.empty()) {
    logging::debug("token endpoint refused the request",
                   {{"status", json::Value::integer(response.status)},
                    {"error", json::Value::string(text::printable_text(answer.Error))},
                    {"error_description", json::Value::string(text::printable_text(answer.error_description))}});
  }
  return oauth_status_error(response.status, answer.Error);
}

Result<OAuthToken> exchange_code(const std::string& domain, const TokenRequest& request) {
  VL_TRY_ASSIGN(const net::HttpResponse response, post_token_request(domain, encode_token_request(request)));
  VL_TRY_ASSIGN(OAuthToken token, decode_token(response.body));
  if (response.status != 200) return fail(refused_request_error(response));
  // The check may also lower or raise token.ExpiresIn, so the token returned below carries the
  // clamped lifetime.
  VL_TRY(check_received_token(token, domain, request.ClientID));
  return token;
}

namespace {

constexpr std::string_view kUnusable = "the token endpoint's answer cannot be used: ";

// The first byte of `value` that is not printable ASCII (RFC 6749's VSCHAR),
// or none.
const char* first_unfit_byte(std::string_view value) {
  auto unfit = std::find_if(value.begin(), value.end(), [](char c) {
    // The cast makes the range test independent of whether char is signed. A space (0x20) passes,
    // while DEL (0x7F) and each byte of a non-ASCII UTF-8 character are refused.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte > 0x7E;
  });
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
  // A missing hash is stood for by 32 characters, the length of a configuration hash, so that the
  // file is not measured too short.
  if (saved.Hash.empty()) saved.Hash = std::string(32, '0');
  // The sum cannot overflow because check_received_token has already clamped ExpiresIn, to at most
  // 3,162,240,000 seconds.
  const int64_t expiry = json::Timestamp::now_utc().unix_seconds() + token.ExpiresIn;
  saved.ExpiresInDate = json::Timestamp::from_unix(expiry, 999'999'999).to_local();
  return saved;
}

}  // namespace

// A lifetime of -5 becomes 0, so the token counts as expiring at once, and 3600 stays as it is.
int64_t clamped_lifetime(int64_t seconds) { return std::clamp<int64_t>(seconds, 0, kMaxTokenLifetimeSeconds); }

Status check_received_token(OAuthToken& token, std::string_view domain, std::string_view client_id) {
  token.ExpiresIn = clamped_lifetime(token.ExpiresIn);
  VL_TRY(check_printable("id_token", token.IDToken));
  VL_TRY(check_printable("access_token", token.AccessToken));
  VL_TRY(check_printable("refresh_token", token.RefreshToken));
  // Measured on a copy, so the caller's domain, client id and hash stay untouched. The limit on
  // the answer does not make this needless: the file adds those members and a time stamp, so an
  // answer just under 1 MiB can still give a file above it. A file of exactly 1,048,576 bytes
  // passes.
  const size_t file_bytes = encode_token(as_saved(token, domain, client_id)).size();
  if (file_bytes > kMaxTokenFileBytes) {
    return fail(fmt::format("{}its token file would take {} bytes, more than the {} a token file may hold", kUnusable,
                            file_bytes, kMaxTokenFileBytes));
  }
  return {};
}

}  // namespace vl::auth
