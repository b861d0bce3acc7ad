#pragma once
// Log levels, from the most to the least severe, and their names.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::logging {

enum class Level { Panic, Fatal, Error, Warning, Info, Debug, Trace };

// Parses a level name without regard to case; "warn" stands for warning.
vl::Result<Level> parse_level(std::string_view text);

// The level's name ("warning" for Warning); "unknown" outside the seven levels.
std::string level_name(Level level);

// The seven levels, most severe first.
const std::vector<Level>& all_levels();

}  // namespace vl::logging
