/*
 * Filters entries by severity, formats the ones that pass and writes them to a file descriptor.
 * Log checks the threshold without the lock, then holds the mutex while write_entry reads the
 * clock, builds the text and writes it, so threads sharing a logger take turns. The free functions
 * at the end share one logger, made on first use.
 */
#include "platform/logging/logger.hpp"

#include <unistd.h>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "platform/base/output.hpp"
#include "platform/logging/entry.hpp"

namespace vl::logging {
namespace {

// Reports a logging failure on standard error; nothing more can be done if
// that fails too.
void report_failure(const std::string& text) {
  vl::FdOutput stderr_out(STDERR_FILENO);
  (void)stderr_out.write(text);
}

}  // namespace

Logger::Logger() : clock_(local_now) {}

void Logger::use_json_form() {
  std::lock_guard lock(mutex_);
  form_ = Form::JSON;
}

void Logger::set_level(Level level) { level_.store(level); }

Level Logger::get_level() const { return level_.load(); }

void Logger::set_output(int fd) {
  std::lock_guard lock(mutex_);
  fd_ = fd;
}

void Logger::set_clock(Clock clock) {
  std::lock_guard lock(mutex_);
  // An empty function would throw when called, so it selects the local clock instead.
  clock_ = clock ? std::move(clock) : Clock(local_now);
}

// Levels count up as severity falls: with the threshold at Info (4), Warning (3) passes and Debug
// (5) does not.
bool Logger::enabled(Level level) const { return static_cast<int>(level) <= static_cast<int>(get_level()); }

void Logger::Log(Level level, std::string_view msg, const Fields& fields) {
  if (!enabled(level)) return;
  std::lock_guard lock(mutex_);
  write_entry(level, msg, fields);
}

// The caller must hold mutex_. It is not recursive, so the clock must not call back into this
// logger.
void Logger::write_entry(Level level, std::string_view msg, const Fields& fields) {
  std::string text;
  try {
    Entry entry{level, msg, format_rf_c3339(clock_()), &fields};
    text = form_ == Form::JSON ? format_json_entry(entry) : format_text_entry(entry);
  } catch (const std::exception& e) {
    // The text is built in full before any output, so a failure here leaves no partial entry.
    report_failure(fmt::format("Failed to obtain reader, {}\n", e.what()));
    return;
  }
  vl::FdOutput out(fd_);
  if (auto written = out.write(text); !written) {
    report_failure(fmt::format("Failed to write to log, {}\n", written.error().message()));
  }
}

Logger& Default() {
  // Never destroyed, so entries logged during shutdown still find it.
  static Logger* logger = new Logger();
  return *logger;
}

void info(std::string_view msg, const Fields& fields) { Default().Log(Level::Info, msg, fields); }
void debug(std::string_view msg, const Fields& fields) { Default().Log(Level::Debug, msg, fields); }
void trace(std::string_view msg, const Fields& fields) { Default().Log(Level::Trace, msg, fields); }

vl::json::Value error_field(const vl::Error& err) { return vl::json::Value::string(err.message()); }

}  // namespace vl::logging
