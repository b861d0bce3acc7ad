#pragma once
// Reading the cached token back.

#include <optional>
#include <string>

#include "auth/token.hpp"

namespace vl::auth {

// The usable token of the token file for `configHash`, renewed when it has
// expired, or none. Never fails: problems are logged at debug level, and a
// file that cannot be read, parsed or renewed is deleted.
std::optional<OAuthToken> loadTokenFromFile(const std::string& configHash);

}  // namespace vl::auth
