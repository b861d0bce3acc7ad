#pragma once
// The credential of a completion: the API key, or the OAuth token that a
// login left in the token file. Completion never logs in and never asks:
// without one of them it sends nothing.

#include <memory>

#include "cli/service.hpp"
#include "cmd/complete/deadline.hpp"
#include "gqlapi/auth.hpp"

namespace vl::cmd::complete {

// The signer for the settings `config`, or null when there is no API key
// and no token in the token file. An expired token is renewed with its
// refresh token when it is first used, within `deadline`; a token the
// service refuses is not renewed (the completion then offers nothing).
std::unique_ptr<gqlapi::Signer> completion_signer(const cli::Config& config, const Deadline& deadline);

}  // namespace vl::cmd::complete
