#pragma once
// Reading the cached token back.

#include <optional>
#include <string>

#include "auth/token.hpp"

namespace vl::auth {

// The configuration a token file must belong to.
struct TokenOwner {
  std::string configHash;  // names the file
  std::string domain;
  std::string clientID;
};

// The usable token of the token file for `owner.configHash`, renewed when
// it has expired, or none. Never fails: problems are logged at debug level,
// and a file that cannot be read, parsed or renewed, or that names another
// hash, domain or client id than the configuration's, is deleted. A file in
// a folder that others could write is not read.
std::optional<OAuthToken> loadTokenFromFile(const TokenOwner& owner);

}  // namespace vl::auth
