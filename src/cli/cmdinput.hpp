#pragma once
// Reading of input files named on the command line.

#include <string>

#include "platform/base/error.hpp"

namespace vl::cli {

// Reads a whole file; errors read like "open <path>: <reason>".
vl::Result<std::string> readWholeFile(const std::string& path);

}  // namespace vl::cli
