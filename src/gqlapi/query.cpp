#include "gqlapi/query.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/text/fold.hpp"

namespace vl::gqlapi {
namespace {

using vl::json::TypeDesc;
using vl::json::TypeKind;

// Records on the path from the result down to the current member. A record
// met again inside itself (possible only through a mistake in a record's
// description) is cut off as "name {}" instead of recursing for ever.
using Path = std::vector<const vl::json::RecordDesc*>;

SubselElem selection(const TypeDesc& type, std::string_view name, Path& path) {
  const TypeDesc& base = elemType(type);
  if (base.kind != TypeKind::Record) return SubselElem{std::string(name), std::nullopt};
  const vl::json::RecordDesc& rd = base.record();
  SubselElem elem{std::string(name), std::vector<SubselElem>{}};
  if (std::find(path.begin(), path.end(), &rd) != path.end()) return elem;
  path.push_back(&rd);
  for (const auto& f : rd.fields) {
    if (!f.in_json() || f.key.empty() || f.key == "owner") continue;
    elem.contents->push_back(selection(*f.type, f.key, path));
  }
  // Leaving the path here lets a sibling member of the same record type be expanded in full.
  path.pop_back();
  return elem;
}

}  // namespace

std::string SubselElem::string() const {
  if (!contents) return name;
  std::string s = name + " {";
  for (size_t i = 0; i < contents->size(); ++i) {
    if (i > 0) s += ' ';
    s += (*contents)[i].string();
  }
  return s + "}";
}

const TypeDesc& elemType(const TypeDesc& type) {
  const TypeDesc* t = &type;
  while (t->kind == TypeKind::Optional || t->kind == TypeKind::List) t = t->elem;
  return *t;
}

SubselElem type_sub_selection(const TypeDesc& type, std::string_view name) {
  Path path;
  return selection(type, name, path);
}

std::string sub_selection(const TypeDesc& result) {
  if (elemType(result).kind != TypeKind::Record) return {};
  // The empty name leaves the text starting with a blank, as in " {id name}".
  return type_sub_selection(result, "").string();
}

std::string buildQuery(const Operation& operation, const Vars* vars, vl::json::Ref result) {
  std::string params;
  std::string args;
  // Without variables both parts stay empty, since GraphQL does not allow empty parentheses.
  if (vars != nullptr && !vars->empty()) {
    std::vector<std::string> decls;
    std::vector<std::string> uses;
    for (const auto& [name, var] : *vars) {  // ascending byte order
      decls.push_back(fmt::format("${}: {}", name, var.Type));
      uses.push_back(fmt::format("{}: ${}", name, name));
    }
    params = fmt::format("({})", fmt::join(decls, ", "));
    args = fmt::format("({})", fmt::join(uses, ", "));
  }
  // A query "machine" with a variable id of type ID! gives "query($id: ID!) { machine(id: $id)
  // {id name} }" for a record with members id and name.
  return fmt::format("{}{} {{ {}{} {} }}", operation.Type(), params, operation.Name(), args,
                     sub_selection(*result.type));
}

vl::Status decode_data(vl::json::Reader& data, std::string_view operation_name, const MemberReader& read) {
  using vl::json::Token;
  VL_TRY_ASSIGN(const Token t, data.peek());
  if (t == Token::Null) return data.null();
  if (t != Token::Object) return vl::fail(vl::json::unmarshal_type_error(t, std::string("data object")));
  VL_TRY(data.begin_object());
  std::string_view key;
  for (;;) {
    VL_TRY_ASSIGN(const bool more, data.next_member(key));
    if (!more) return {};
    VL_TRY_ASSIGN(const Token value, data.peek());
    if (!vl::text::equal_fold_ascii(key, operation_name) || value == Token::Null) {
      VL_TRY(data.skip());
      continue;
    }
    // Every matching member is read in turn, so of duplicates the last wins.
    auto st = read(data);
    if (!st) return vl::fail(vl::json::in_field(std::move(st.error()), operation_name));
  }
}

Vars& Vars::Set(std::string name, std::string type, vl::json::Value value) {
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
