/*
 * Maps the token records to and from JSON. Each describe() lists the record's members with their
 * JSON names, and the encode and decode functions leave the work to the json codec, which goes by
 * those lists. Decoding runs through decode_text, which demands a single complete value. Token and
 * refresh answers report a fault to the caller, whereas decode_error_answer turns it into an empty
 * answer.
 */
#include "auth/token_json.hpp"

#include "platform/json/codec.hpp"
#include "platform/json/reader.hpp"

namespace vl::auth {
namespace {

// Reads `text`, which must hold one JSON value alone, into `target`; a
// fault anywhere in the text wins over a member of the wrong type.
template <class T>
Status decode_text(std::string_view text, T& target) {
  json::Reader in(text);
  // The result is held back so that the rest of the text is still checked. For
  // {"expires_in":"soon"} followed by a stray x, the caller hears of the stray text, not of the
  // wrong type.
  const Status read = json::decode(in, target);
  VL_TRY(in.finish());
  VL_TRY(in.expect_end());
  return read;
}

}  // namespace

const json::RecordDesc& OAuthErrorAnswer::describe() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid; C++ makes this initialisation thread-safe. The other describe() functions do the same.
  static const json::RecordDesc kDesc = json::record<OAuthErrorAnswer>(
      "OAuthErrorAnswer", {json::field<&OAuthErrorAnswer::Error>("error"),
                           json::field<&OAuthErrorAnswer::error_description>("error_description")});
  return kDesc;
}

const json::RecordDesc& OAuthToken::describe() {
  // This record serves both the endpoint's answer and the token file, and the order here is the
  // order in the file. Renaming a member would make existing token files read back with it empty.
  static const json::RecordDesc kDesc = json::record<OAuthToken>(
      "OAuthToken",
      {json::field<&OAuthToken::AccessToken>("access_token"), json::field<&OAuthToken::RefreshToken>("refresh_token"),
       json::field<&OAuthToken::IDToken>("id_token"), json::field<&OAuthToken::TokenType>("token_type"),
       json::field<&OAuthToken::ExpiresIn>("expires_in"), json::field<&OAuthToken::ExpiresInDate>("expires_in_date"),
       json::field<&OAuthToken::Domain>("domain"), json::field<&OAuthToken::ClientID>("client_id"),
       json::field<&OAuthToken::Hash>("hash")});
  return kDesc;
}

const json::RecordDesc& RefreshTokenRequest::describe() {
  static const json::RecordDesc kDesc = json::record<RefreshTokenRequest>(
      "RefreshTokenRequest", {json::field<&RefreshTokenRequest::GrantType>("grant_type"),
                              json::field<&RefreshTokenRequest::RefreshToken>("refresh_token"),
                              json::field<&RefreshTokenRequest::ClientID>("client_id")});
  return kDesc;
}

const json::RecordDesc& RefreshTokenResponse::describe() {
  // The error code sits beside the tokens, so a refusal decodes successfully too: callers must
  // look at Error before using the tokens.
  static const json::RecordDesc kDesc = json::record<RefreshTokenResponse>(
      "RefreshTokenResponse",
      {json::field<&RefreshTokenResponse::AccessToken>("access_token"),
       json::field<&RefreshTokenResponse::IDToken>("id_token"),
       json::field<&RefreshTokenResponse::ExpiresIn>("expires_in"), json::field<&RefreshTokenResponse::Error>("error"),
       json::field<&RefreshTokenResponse::RefreshToken>("refresh_token")});
  return kDesc;
}

const json::RecordDesc& TokenRequest::describe() {
  static const json::RecordDesc kDesc = json::record<TokenRequest>(
      "TokenRequest",
      {json::field<&TokenRequest::GrantType>("grant_type"), json::field<&TokenRequest::ClientID>("client_id"),
       json::field<&TokenRequest::CodeVerifier>("code_verifier"), json::field<&TokenRequest::Code>("code"),
       json::field<&TokenRequest::RedirectURI>("redirect_uri")});
  return kDesc;
}

std::string encode_token(const OAuthToken& token) { return json::encode(token); }

Result<OAuthToken> decode_token(std::string_view text) {
  OAuthToken token;
  // On a fault the partly filled token is dropped with this local, and the caller gets the error
  // alone.
  VL_TRY(decode_text(text, token));
  return token;
}

std::string encode_token_request(const TokenRequest& request) { return json::encode(request); }

std::string encode_refresh_request(const RefreshTokenRequest& request) { return json::encode(request); }

Result<RefreshTokenResponse> decode_refresh_response(std::string_view text) {
  RefreshTokenResponse response;
  VL_TRY(decode_text(text, response));
  return response;
}

OAuthErrorAnswer decode_error_answer(std::string_view text) {
  OAuthErrorAnswer answer;
  // Returns a fresh record, not the one that may be half filled: a valid "error" beside an
  // "error_description" of the wrong type gives two empty strings.
  if (!decode_text(text, answer)) return {};
  return answer;
}

}  // namespace vl::auth
