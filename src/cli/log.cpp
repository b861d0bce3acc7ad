/*
 * Sets up the process-wide default logger and ties its level to a command-line flag. The flag set
 * and the caller share one LogLevel holder, and parsing the flag changes the logger through it.
 */
#include "cli/log.hpp"

#include <fmt/format.h>

namespace vl::cli {

vl::Status LogLevel::Set(std::string_view text) {
  // An unknown level name returns here, before the logger is touched.
  VL_TRY_ASSIGN(level_, logging::parse_level(text));
  logging::Default().set_level(level_);
  return {};
}

cmdline::ValueCompletion LogLevel::completion() const {
  std::vector<std::string> names;
  for (auto level : logging::all_levels()) names.push_back(logging::level_name(level));
  return cmdline::ValueCompletion::of(std::move(names));
}

void initLog(cmdline::Command& root, const std::shared_ptr<LogLevel>& holder) {
  auto& logger = logging::Default();
  logger.use_json_form();
  logger.set_output(2);
  // Has to agree with the holder's initial level, which the flag reports until it is set.
  logger.set_level(logging::Level::Warning);

  std::string names;
  for (auto level : logging::all_levels()) {
    if (!names.empty()) names += ", ";
    names += logging::level_name(level);
  }
  std::string usage =
      fmt::format("Log level (one of: [{}], default: {})", names, logging::level_name(logging::Level::Warning));
  root.persistent_flags().Var(holder, "log-level", usage);
}

}  // namespace vl::cli
