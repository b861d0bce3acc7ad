#pragma once
// Small records that exercise every kind of member of the record codec.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/codec.hpp"

namespace vl::json::testing {

// A custom scalar: a bare number, refusing null like the service's
// flexible integer.
struct Count {
  int64_t v = 0;
  static const TypeDesc& json_type();
};

// A custom scalar that also reads from token text: an integer sent as a
// number or as a string of digits, written as a number.
struct Flexible {
  int64_t v = 0;

  static Status read(Flexible& out, std::string_view raw) {
    std::string_view digits = raw;
    if (digits.size() >= 2 && digits.front() == '"' && digits.back() == '"')
      digits = digits.substr(1, digits.size() - 2);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
      return fail("not an integer: " + std::string(raw));
    }
    out.v = n;
    return {};
  }
  static const TypeDesc& json_type() {
    static const TypeDesc kT = custom_scalar<Flexible>(
        [](Flexible& out, Reader& in) -> Status {
          VL_TRY_ASSIGN(const std::string_view raw, in.raw());
          return read(out, raw);
        },
        [](const Flexible& x, Writer& w) { w.int64(x.v); }, "Flexible");
    return kT;
  }
};

struct Inner {
  std::string Key;
  bool Negate = false;
  static const RecordDesc& describe();
};

struct Sample {
  std::string Name;
  std::string note;
  bool Flag = false;
  int64_t num = 0;
  double ratio = 0;
  std::optional<std::string> opt;
  std::optional<bool> opt_omit;
  List<std::string> tags;
  List<std::string> tags_omit;
  Map<int64_t> counts;
  Inner child;
  std::optional<Inner> opt_child;
  Count total;
  Timestamp when;
  std::optional<Timestamp> opt_when;
  Value extra;
  std::vector<std::optional<Inner>> maybe_items;
  std::vector<Inner> items;
  const Sample* parent = nullptr;  // a back reference, excluded from JSON
  static const RecordDesc& describe();
};

// Records that hold each other through lists.
struct Step;
struct Event {
  std::string id;
  List<Step> Steps;
  static const RecordDesc& describe();
};
struct Step {
  int64_t Order = 0;
  List<Event> Events;
  static const RecordDesc& describe();
};

}  // namespace vl::json::testing
