#pragma once
// Reading the cached token back.

#include <optional>
#include <string>

#include "auth/token.hpp"

namespace vl::auth {

// The configuration a token file must belong to.
struct TokenOwner {
  std::string config_hash;  // names the file
  std::string domain;
  std::string client_id;
};

// The usable token of the token file for `owner.configHash`, renewed when
// it has expired, or none. Never fails: problems are logged at debug level,
// and a file that cannot be read, parsed or renewed, or that names another
// hash, domain or client id than the configuration's, is deleted. A file in
// a folder that others could write is not read. Only a regular file is
// read; anything else in its place is left alone.
std::optional<OAuthToken> loadTokenFromFile(const TokenOwner& owner);

// The token of the token file for `owner.configHash` as it stands, expired
// or not, or none. Changes nothing, sends nothing and logs nothing: a look
// taken without the token file's lock, to be repeated under it.
std::optional<OAuthToken> peek_token_file(const TokenOwner& owner);

}  // namespace vl::auth
