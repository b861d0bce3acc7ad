#pragma once
// A tag expression: the expression text, its placeholders and the parsed
// tree (a list of alternatives, each a list of basic conditions).

#include <string>

#include "platform/json/record.hpp"
#include "sdk/metadata/key_value_pair.hpp"

namespace vl::sdk::machinetag {

struct BasicTagCondition {
  std::string Key;
  vl::json::List<std::string> Values;
  bool Negate = false;

  static const vl::json::RecordDesc& describe();
};

struct TagCondition {
  std::string Expression;
  vl::json::List<metadata::KeyValuePair> Placeholders;
  vl::json::List<vl::json::List<BasicTagCondition>> Tree;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::machinetag
