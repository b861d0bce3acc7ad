#pragma once
// libcurl's process-wide set-up, done once before the first handle.

#include "platform/base/error.hpp"

namespace vl::net::impl {

// Initialises libcurl on the first call; later calls return the same result.
// Thread-safe.
vl::Status ensure_curl_ready();

}  // namespace vl::net::impl
