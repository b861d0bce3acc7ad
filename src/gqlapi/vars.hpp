#pragma once
// The variables of one GraphQL call: name → GraphQL type text and value.
// A variable's name is both the declared "$" name and the root field's
// argument name.

#include <map>
#include <string>
#include <string_view>

#include "platform/json/codec.hpp"
#include "platform/json/value.hpp"

namespace vl::gqlapi {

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

}  // namespace vl::gqlapi
