/*
 * Keeps the variables of one call in a map sorted by name and gathers their values into one JSON
 * object.
 */
#include "gqlapi/vars.hpp"

namespace vl::gqlapi {

Vars& Vars::Set(std::string name, std::string type, vl::json::Value value) {
  // A repeated name replaces the stored type as well as the value, so the two stay paired.
  vars_.insert_or_assign(std::move(name), Var{std::move(type), std::move(value)});
  return *this;
}

Vars& Vars::Set(std::string name, std::string type, std::string_view text) {
  return Set(std::move(name), std::move(type), vl::json::Value::string(std::string(text)));
}

const Var* Vars::find(std::string_view name) const {
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : &it->second;
}

vl::json::Value Vars::values() const {
  vl::json::Value obj = vl::json::Value::make_object();
  for (const auto& [name, var] : vars_) obj.set(name, var.Value);
  return obj;
}

}  // namespace vl::gqlapi
