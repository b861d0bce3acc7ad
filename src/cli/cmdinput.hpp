#pragma once
// Reading of input files named on the command line.

#include <cstddef>
#include <string>

#include "platform/base/error.hpp"

namespace vl::cli {

// Input files are payloads of a few kilobytes; a file beyond this (or a
// device such as /dev/zero) is refused instead of filling memory.
inline constexpr std::size_t kMaxInputFileBytes = std::size_t{64} << 20;

// Reads a whole file of at most kMaxInputFileBytes; errors read like
// "open <path>: <reason>".
vl::Result<std::string> read_whole_file(const std::string& path);

}  // namespace vl::cli
