/*
 * Turns level names into levels and back. Parsing lower-cases the text and looks it up in a table
 * with two spellings for Warning, while naming goes through a switch that gives one, so "WARN" is
 * read as Warning and comes back as "warning".
 */
#include "platform/logging/level.hpp"

#include <array>
#include <utility>

#include "platform/text/quote.hpp"

namespace vl::logging {
namespace {

constexpr std::array<std::pair<std::string_view, Level>, 8> kNames{{
    {"panic", Level::Panic},
    {"fatal", Level::Fatal},
    {"error", Level::Error},
    {"warn", Level::Warning},
    {"warning", Level::Warning},
    {"info", Level::Info},
    {"debug", Level::Debug},
    {"trace", Level::Trace},
}};

// Changes A to Z only, whatever the locale; other bytes pass through unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

vl::Result<Level> parse_level(std::string_view text) {
  std::string lower = ascii_lower(text);
  for (const auto& [name, level] : kNames) {
    if (lower == name) return level;
  }
  // Quotes the text as the caller gave it, not the lower-cased copy.
  return vl::fail("not a valid log level: " + vl::text::quote(text));
}

std::string level_name(Level level) {
  switch (level) {
    case Level::Panic:
      return "panic";
    case Level::Fatal:
      return "fatal";
    case Level::Error:
      return "error";
    case Level::Warning:
      return "warning";
    case Level::Info:
      return "info";
    case Level::Debug:
      return "debug";
    case Level::Trace:
      return "trace";
  }
  // Reached only by a value cast from outside the enumerators.
  return "unknown";
}

const std::vector<Level>& all_levels() {
  static const std::vector<Level> kLevels{Level::Panic, Level::Fatal, Level::Error, Level::Warning,
                                          Level::Info,  Level::Debug, Level::Trace};
  return kLevels;
}

}  // namespace vl::logging
