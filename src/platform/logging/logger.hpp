#pragma once
// The process-wide levelled logger. Entries go to one file descriptor
// (standard error by default) in a plain-text or an indented JSON form; they
// are written one at a time under the logger's lock, because the login
// server's threads log beside the main thread.

#include <atomic>
#include <mutex>
#include <string_view>

#include "platform/base/error.hpp"
#include "platform/json/value.hpp"
#include "platform/logging/entry.hpp"
#include "platform/logging/level.hpp"

namespace vl::logging {

class Logger {
 public:
  // Plain-text form, level Info, output on standard error, local time.
  Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Switches to the JSON form, indented by two spaces.
  void use_json_form();
  void set_level(Level level);
  [[nodiscard]] Level get_level() const;
  // Entries are written to `fd`; the logger does not own it.
  void set_output(int fd);
  // Replaces the source of entry times (tests fix the time with it).
  void set_clock(Clock clock);

  // Whether an entry of `level` passes the logger's threshold.
  [[nodiscard]] bool enabled(Level level) const;
  // Writes one entry when `level` is enabled. Failures to encode or write are
  // reported on standard error and never stop the caller.
  void Log(Level level, std::string_view msg, const Fields& fields = {});

 private:
  enum class Form { PlainText, JSON };

  void write_entry(Level level, std::string_view msg, const Fields& fields);

  std::atomic<Level> level_{Level::Info};
  std::mutex mutex_;  // guards the members below and serialises entries
  Form form_ = Form::PlainText;
  int fd_ = 2;
  Clock clock_;
};

// The process-wide logger: plain-text form at level Info on standard error
// until the command tree sets it up.
Logger& Default();

// Entries through the process-wide logger.
void info(std::string_view msg, const Fields& fields = {});
void debug(std::string_view msg, const Fields& fields = {});
void trace(std::string_view msg, const Fields& fields = {});

// The value of the "error" field for an error: its text.
vl::json::Value error_field(const vl::Error& err);

}  // namespace vl::logging
