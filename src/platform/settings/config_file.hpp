#pragma once
// Reading the settings file whole, with a size limit: the file may name a
// device or a pipe, and no settings file is anywhere near the limit.

#include <cstddef>
#include <string>

#include "platform/base/error.hpp"

namespace vl::settings {

inline constexpr std::size_t kMaxConfigFileBytes = std::size_t{1} << 20;

// The content of the file at `path`. Errors are the system's:
// "open <path>: no such file or directory", "read <path>: is a directory";
// a file above the limit gives "read <path>: file too large (limit N bytes)".
Result<std::string> read_config_file(const std::string& path);

}  // namespace vl::settings
