#pragma once
// Small records that exercise every kind of member of the record codec.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "platform/json/codec.hpp"

namespace vl::json::testing {

// A custom scalar: a bare number, refusing null like the service's
// flexible integer.
struct Count {
  int64_t v = 0;
  static const TypeDesc& json_type();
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

// Parses `text` with a parser owned by the caller.
inline simdjson::dom::element dom(simdjson::dom::parser& p, const std::string& text) { return p.parse(text).value(); }

}  // namespace vl::json::testing
