/*
 * Builds, copies, compares, searches and frees JSON values held in one variant. Copying and
 * comparing keep a list of pairs still to handle, and freeing keeps a list of values still to be
 * emptied, so nesting depth costs heap memory rather than stack. The order in which these lists
 * are worked off does not affect the result.
 */
#include "platform/json/value.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vl::json {

Value::Value(const Value& other) {
  struct Job {
    Value* to;
    const Value* from;
  };
  std::vector<Job> jobs{{this, &other}};
  while (!jobs.empty()) {
    Job job = jobs.back();
    jobs.pop_back();
    if (const auto* items = std::get_if<Array>(&job.from->data_)) {
      // The array gets its full size before pointers to its elements go on the list; growing it
      // later would move the elements and leave those pointers dangling.
      auto& copy = job.to->data_.emplace<Array>(items->size());
      for (size_t i = 0; i < items->size(); ++i) jobs.push_back({&copy[i], &(*items)[i]});
    } else if (const auto* members = std::get_if<Object>(&job.from->data_)) {
      auto& copy = job.to->data_.emplace<Object>();
      for (const auto& [key, member] : *members) {
        // The source is already sorted, so the end is the right hint for each insertion. Map nodes
        // stay where they are, which keeps the pointer valid.
        jobs.push_back({&copy.emplace_hint(copy.end(), key, Value())->second, &member});
      }
    } else {
      job.to->data_ = job.from->data_;  // a scalar
    }
  }
}

Value& Value::operator=(const Value& other) {
  // The copy is complete before the old content goes, so assigning a value one of its own members
  // works.
  if (this != &other) *this = Value(other);
  return *this;
}

bool operator==(const Value& a, const Value& b) {
  std::vector<std::pair<const Value*, const Value*>> jobs{{&a, &b}};
  while (!jobs.empty()) {
    auto [x, y] = jobs.back();
    jobs.pop_back();
    if (x->kind() != y->kind()) return false;
    if (x->is_array()) {
      const auto& xs = x->as_array();
      const auto& ys = y->as_array();
      if (xs.size() != ys.size()) return false;
      for (size_t i = 0; i < xs.size(); ++i) jobs.emplace_back(&xs[i], &ys[i]);
    } else if (x->is_object()) {
      const auto& xs = x->as_object();
      const auto& ys = y->as_object();
      if (xs.size() != ys.size()) return false;
      // Both maps sort their keys the same way, so equal objects have equal keys at each step.
      for (auto i = xs.begin(), j = ys.begin(); i != xs.end(); ++i, ++j) {
        if (i->first != j->first) return false;
        jobs.emplace_back(&i->second, &j->second);
      }
    } else if (x->data_ != y->data_) {
      return false;
    }
  }
  return true;
}

Value::~Value() {
  if (kind() != Kind::Array && kind() != Kind::Object) return;
  std::vector<Value> pending;
  // For [[[1]]] this moves [[1]] to the list; the loop then takes [1] out of that, and [1] has
  // nothing nested to give. Without it, each level's destructor would call the next one's.
  take_nested(pending);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    v.take_nested(pending);
  }  // each `v` dies with no nested members left
}

void Value::take_nested(std::vector<Value>& out) {
  auto nested = [](const Value& v) {
    return (v.is_array() && !v.as_array().empty()) || (v.is_object() && !v.as_object().empty());
  };
  if (auto* items = std::get_if<Array>(&data_)) {
    for (auto& item : *items) {
      if (nested(item)) out.push_back(std::move(item));
    }
    // What is left here is scalars, empty containers and moved-from values, whose destructors go
    // no deeper.
    items->clear();
  } else if (auto* members = std::get_if<Object>(&data_)) {
    for (auto& [key, member] : *members) {
      if (nested(member)) out.push_back(std::move(member));
    }
    members->clear();
  }
}

Value Value::boolean(bool b) {
  Value v;
  v.data_ = b;
  return v;
}

Value Value::number(std::string text) {
  Value v;
  // The wrapper type gives number text its own variant index, which is what kind() reads; a bare
  // string would count as a String.
  v.data_ = NumberText{std::move(text)};
  return v;
}

Value Value::integer(int64_t n) { return number(std::to_string(n)); }

Value Value::string(std::string s) {
  Value v;
  v.data_ = std::move(s);
  return v;
}

Value Value::raw(std::string json_text) {
  Value v;
  v.data_ = RawText{std::move(json_text)};
  return v;
}

Value Value::make_array(Array items) {
  Value v;
  v.data_ = std::move(items);
  return v;
}

Value Value::make_object(Object members) {
  Value v;
  v.data_ = std::move(members);
  return v;
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& obj = as_object();
  // The map's transparent comparison takes the view directly, with no temporary string.
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &it->second;
}

// Replaces the member if the key is already there. On a value that is not an object, std::get
// throws std::bad_variant_access.
void Value::set(std::string key, Value v) { as_object().insert_or_assign(std::move(key), std::move(v)); }

}  // namespace vl::json
