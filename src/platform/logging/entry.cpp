/*
 * Turns a log entry into its written text, either one line of key=value pairs or an indented JSON
 * object. Both forms first pass the caller's fields through rename_clashing_fields, so the entry's
 * own time, message and level keep their names. The time reaches them already formatted: local_now
 * pairs an instant with its UTC offset, and format_rf_c3339 renders that pair. Nothing here keeps
 * state between calls.
 */
#include "platform/logging/entry.hpp"

#include <algorithm>
#include <array>
#include <ctime>

#include <fmt/format.h>

#include "platform/json/writer.hpp"
#include "platform/text/quote.hpp"

namespace vl::logging {

Fields rename_clashing_fields(const Fields& fields) {
  static constexpr std::array<std::string_view, 3> kReserved{"time", "msg", "level"};
  Fields out = fields;
  for (std::string_view key : kReserved) {
    auto it = out.find(std::string(key));
    if (it == out.end()) continue;
    // Moved out before the erase, which destroys the map node that holds it.
    vl::json::Value value = std::move(it->second);
    out.erase(it);
    // A caller's own "fields.time" is overwritten here when "time" is present as well.
    out.insert_or_assign("fields." + std::string(key), std::move(value));
  }
  return out;
}

LocalTime local_now() {
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Without a broken-down local time the offset falls back to zero, so the entry is stamped in
  // UTC.
  if (localtime_r(&t, &local) == nullptr) return {now, std::chrono::seconds{0}};
  return {now, std::chrono::seconds{local.tm_gmtoff}};
}

std::string format_rf_c3339(const LocalTime& time) {
  using namespace std::chrono;
  // Shifting the instant by the offset makes the calendar split below yield local wall-clock
  // digits: 23:30 UTC at +01:00 becomes 00:30 on the next day.
  auto local = time.instant + time.utc_offset;
  auto day = floor<days>(local);
  year_month_day ymd{day};
  hh_mm_ss hms{local - day};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  if (time.utc_offset.count() == 0) return out + "Z";
  // An offset of -12600 seconds gives -210 here, then sign '-' and 210, printed as "-03:30";
  // without the magnitude, the hours and the minutes would each carry a minus.
  long offset_minutes = static_cast<long>(time.utc_offset.count() / 60);
  char sign = time.utc_offset.count() < 0 ? '-' : '+';
  if (offset_minutes < 0) offset_minutes = -offset_minutes;
  return out + fmt::format("{}{:02}:{:02}", sign, offset_minutes / 60, offset_minutes % 60);
}

namespace {

bool is_bare_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kExtra = "-._/@^+";
  return kExtra.find(c) != std::string_view::npos;
}

void append_pair(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty()) out += ' ';
  out += key;
  out += '=';
  out += format_text_value(value);
}

// Texts stand for themselves; every other value for its compact JSON text.
std::string value_text(const vl::json::Value& value) {
  if (value.is_string()) return std::string(value.as_string());
  return vl::json::encode(value);
}

}  // namespace

std::string format_text_value(std::string_view value) {
  // An empty value passes this test too, so nothing follows its '='.
  if (std::all_of(value.begin(), value.end(), is_bare_char)) return std::string(value);
  return vl::text::quote(value);
}

std::string format_text_entry(const Entry& entry) {
  std::string out;
  append_pair(out, "time", entry.time);
  append_pair(out, "level", level_name(entry.level));
  if (!entry.msg.empty()) append_pair(out, "msg", entry.msg);
  if (entry.fields != nullptr) {
    for (const auto& [key, value] : rename_clashing_fields(*entry.fields)) {
      append_pair(out, key, value_text(value));
    }
  }
  out += '\n';
  return out;
}

namespace {

// JSON leaves DEL and the C1 controls (U+0080 to U+009F) as they are; in an
// entry on a terminal they could act as control sequences, so they are
// written as \u escapes too. They can only stand inside strings.
void escape_remaining_controls(std::string& text) {
  // In UTF-8 the C1 controls are 0xC2 followed by 0x80 to 0x9F; from 0xA0 on, the pair is an
  // ordinary character and stays as it is.
  auto needs = [&](size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    return c == 0x7F || (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0);
  };
  size_t i = 0;
  while (i < text.size() && !needs(i)) ++i;
  if (i == text.size()) return;
  std::string out = text.substr(0, i);
  for (; i < text.size(); ++i) {
    if (!needs(i)) {
      out += text[i];
      continue;
    }
    // The second byte of the pair equals the code point, so 0xC2 0x85 gives 0085; the increment
    // keeps that byte from being copied as well.
    const unsigned code = text[i] == 0x7F ? 0x7F : static_cast<unsigned char>(text[++i]);
    out += fmt::format("\\u{:04x}", code);
  }
  text = std::move(out);
}

}  // namespace

std::string format_json_entry(const Entry& entry) {
  vl::json::Value::Object members;
  if (entry.fields != nullptr) {
    for (auto& [key, value] : rename_clashing_fields(*entry.fields)) {
      members.emplace(key, std::move(value));
    }
  }
  members.insert_or_assign("time", vl::json::Value::string(entry.time));
  members.insert_or_assign("msg", vl::json::Value::string(std::string(entry.msg)));
  members.insert_or_assign("level", vl::json::Value::string(level_name(entry.level)));
  std::string out = vl::json::encode_indented(vl::json::Value::make_object(std::move(members)), 2);
  // Has to follow the encoding: escapes put into the values beforehand would have their
  // backslashes escaped by the writer.
  escape_remaining_controls(out);
  out += '\n';
  return out;
}

}  // namespace vl::logging
