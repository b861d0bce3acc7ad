#pragma once
// The `--log-level` flag and the logger's set-up for a run.

#include <string>

#include "platform/cmdline/cmdline.hpp"
#include "platform/logging/logger.hpp"

namespace vl::cli {

// Value holder of `--log-level`: setting it changes the logger's level at once.
class LogLevel : public cmdline::FlagValue {
 public:
  vl::Status Set(std::string_view text) override;
  [[nodiscard]] std::string string() const override { return logging::level_name(level_); }
  [[nodiscard]] std::string Type() const override { return "log_level"; }
  [[nodiscard]] cmdline::ValueCompletion completion() const override;
  [[nodiscard]] logging::Level level() const { return level_; }

 private:
  logging::Level level_ = logging::Level::Warning;
};

// Switches the logger to its JSON form on standard error at level warning and
// defines the persistent `--log-level` flag on the root.
void initLog(cmdline::Command& root, const std::shared_ptr<LogLevel>& holder);

}  // namespace vl::cli
