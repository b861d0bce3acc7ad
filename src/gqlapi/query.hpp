#pragma once
// A GraphQL call: the operation (the service's root field called and its
// keyword), its variables, and the document generated from them and the
// JSON keys of the result record; and decoding of the answer's "data"
// object into the caller's result.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/value.hpp"

namespace vl::gqlapi {

// A GraphQL operation: the service's root field called and its keyword.
class Operation {
 public:
  virtual ~Operation() = default;
  // The root field name, e.g. "machine" or "createPlan"; also the text
  // form of the operation in log lines.
  [[nodiscard]] virtual const std::string& Name() const = 0;
  // The operation keyword: "query" or "mutation".
  [[nodiscard]] virtual std::string_view Type() const = 0;
};

class Query final : public Operation {
 public:
  explicit Query(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] const std::string& Name() const override { return name_; }
  [[nodiscard]] std::string_view Type() const override { return "query"; }

 private:
  std::string name_;
};

class Mutation final : public Operation {
 public:
  explicit Mutation(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] const std::string& Name() const override { return name_; }
  [[nodiscard]] std::string_view Type() const override { return "mutation"; }

 private:
  std::string name_;
};

// The variables of one GraphQL call: name → GraphQL type text and value.
// A variable's name is both the declared "$" name and the root field's
// argument name.
struct Var {
  std::string Type;  // e.g. "String!", copied verbatim into the declaration
  vl::json::Value Value;
};

class Vars {
 public:
  using Map = std::map<std::string, Var, std::less<>>;  // names in ascending byte order

  // Adds or replaces a variable; returns *this for chaining.
  Vars& Set(std::string name, std::string type, vl::json::Value value);
  // A text value, e.g. Set("id", "String!", id).
  Vars& Set(std::string name, std::string type, std::string_view text);
  // A record or other described value, as its JSON text (members in
  // declaration order).
  template <class T>
  requires(!std::is_convertible_v<const T&, std::string_view>) Vars& Set(std::string name, std::string type,
                                                                         const T& value) {
    return Set(std::move(name), std::move(type), vl::json::Value::raw(vl::json::encode(value)));
  }

  // nullptr when there is no variable of that name.
  [[nodiscard]] const Var* find(std::string_view name) const;
  [[nodiscard]] bool empty() const { return vars_.empty(); }
  [[nodiscard]] size_t size() const { return vars_.size(); }
  [[nodiscard]] Map::const_iterator begin() const { return vars_.begin(); }
  [[nodiscard]] Map::const_iterator end() const { return vars_.end(); }

  // The values as one JSON object (the request's "variables").
  [[nodiscard]] vl::json::Value values() const;

 private:
  Map vars_;
};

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
