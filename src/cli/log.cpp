#include "cli/log.hpp"

#include <fmt/format.h>

namespace vl::cli {

vl::Status LogLevel::Set(std::string_view text) {
  VL_TRY_ASSIGN(level_, logging::ParseLevel(text));
  logging::Default().SetLevel(level_);
  return {};
}

cmdline::ValueCompletion LogLevel::Completion() const {
  std::vector<std::string> names;
  for (auto level : logging::AllLevels()) names.push_back(logging::LevelName(level));
  return cmdline::ValueCompletion::Of(std::move(names));
}

void initLog(cmdline::Command& root, const std::shared_ptr<LogLevel>& holder) {
  auto& logger = logging::Default();
  logger.UseJSONForm();
  logger.SetOutput(2);
  logger.SetLevel(logging::Level::Warning);

  std::string names;
  for (auto level : logging::AllLevels()) {
    if (!names.empty()) names += ", ";
    names += logging::LevelName(level);
  }
  std::string usage =
      fmt::format("Log level (one of: [{}], default: {})", names, logging::LevelName(logging::Level::Warning));
  root.PersistentFlags().Var(holder, "log-level", usage);
}

}  // namespace vl::cli
