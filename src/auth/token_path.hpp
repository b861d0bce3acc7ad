#pragma once
// Where the token file of one OAuth configuration lives.

#include <string>
#include <string_view>

namespace vl::auth {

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

}  // namespace vl::auth
