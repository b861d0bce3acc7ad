#pragma once
// GraphQL documents generated from the operation, the sorted variables and
// the JSON keys of the result record, and decoding of the answer's "data"
// object into the caller's result.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gqlapi/operation.hpp"
#include "gqlapi/vars.hpp"
#include "platform/base/error.hpp"
#include "platform/json/codec.hpp"

namespace vl::gqlapi {

// One element of a selection: a member key, or a nested record's key with
// the elements of its members.
struct SubselElem {
  std::string name;
  std::optional<std::vector<SubselElem>> contents;  // present for a nested record

  // "name", or "name {a b c}" for a nested record ("name {}" when empty).
  [[nodiscard]] std::string string() const;
};

// The document "TYPE(PARAMS) { NAME(ARGS) SELECTION }" with two blanks
// between the arguments and the selection; `vars` may be null.
std::string buildQuery(const Operation& operation, const Vars* vars, vl::json::Ref result);

// The selection text of the result type (" {a b}"), or "" when its base
// type is not a record.
std::string sub_selection(const vl::json::TypeDesc& result);

// The selection element of one member: nested for a record (by its members
// in declaration order, without "owner" and excluded members), simple for
// anything else (scalars, maps, custom scalars, time stamps and lists of
// them).
SubselElem type_sub_selection(const vl::json::TypeDesc& type, std::string_view name);

// The base type: optional and list types unwrapped down to their element.
const vl::json::TypeDesc& elemType(const vl::json::TypeDesc& type);

// Reads the member of the answer's "data" object keyed by the operation
// name (letter case aside, ASCII) with `read`; several such members are
// read in order, other members passed over. A missing member or null
// is not read. A type error names the member in its path.
using MemberReader = std::function<vl::Status(vl::json::Reader& member)>;
vl::Status decode_data(vl::json::Reader& data, std::string_view operation_name, const MemberReader& read);

}  // namespace vl::gqlapi
