#pragma once
// The token file: where the token file of one OAuth configuration lives,
// and reading the cached token back.

#include <optional>
#include <string>
#include <string_view>

#include "auth/token.hpp"

namespace vl::auth {

// Where the token file of one OAuth configuration lives.

// The token file for the configuration hash `hash`: the user's cache
// directory (XDG_CACHE_HOME, else HOME/.cache), else TMPDIR, else /tmp,
// followed by "vl-oauth-cli/.token-<hash>", lexically cleaned.
std::string getTokenPath(const std::string& hash);

// Whether `hash` has the form of a configuration hash: 32 lower-case
// hexadecimal digits.
bool is_config_hash(std::string_view hash);

// Lexical clean-up of a slash-separated path: repeated slashes collapsed,
// "." elements dropped, ".." resolved against the element before it, no
// trailing slash. An empty path becomes ".".
std::string clean_path(std::string_view path);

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
