#pragma once
// The tag-based machine selector of a plan, pipeline plan or event, and the
// tag expression it holds.

#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/metadata/key_value_pair.hpp"

namespace vl::sdk::machinetag {

// A tag expression: the expression text, its placeholders and the parsed
// tree (a list of alternatives, each a list of basic conditions).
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

// The tag-based machine selector and its elements.
struct MachinesTagListElement {
  std::string Key;
  vl::json::List<std::string> Values;

  static const vl::json::RecordDesc& describe();
};

struct MachinesTag {
  vl::json::List<MachinesTagListElement> TagList;
  // The member has the same name as its type, so the type is written with its namespace to keep
  // the two apart.
  std::optional<machinetag::TagCondition> TagCondition;
  std::string IamRole;
  vl::json::List<std::string> IamRoleList;
  vl::json::List<hook::Hook> PreHostHooks;
  vl::json::List<hook::Hook> PostHostHooks;
  // Three states: unset, false and true. Test for a value before reading it.
  std::optional<bool> AllowReboot;
  std::string RebootPolicy;
  vl::json::List<std::string> Regions;
  std::optional<std::string> S3CustomScript;
  bool UpdateExisting = false;
  bool IncludeStopped = false;
  vl::json::List<metadata::KeyValuePair> Metadata;

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::machinetag
