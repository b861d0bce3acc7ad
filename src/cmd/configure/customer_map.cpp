#include "cmd/configure/customer_map.hpp"

#include <algorithm>

#include "platform/text/fold.hpp"

namespace vl::cmd::configure {

CustomerMap::CustomerMap(const std::vector<customers::Customer>& list) {
  for (const auto& c : list) names_.insert_or_assign(c.ID, c.Name);
  by_name_.reserve(names_.size());
  for (const auto& [id, name] : names_) by_name_.push_back({id, name, text::to_lower(name)});
  std::stable_sort(by_name_.begin(), by_name_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

std::vector<prompt::Suggestion> CustomerMap::Matching(std::string_view lower_word) const {
  std::vector<prompt::Suggestion> out;
  for (const auto& e : by_name_) {
    if (e.lower_name.find(lower_word) != std::string::npos) out.push_back({e.id, e.name});
  }
  return out;
}

std::vector<prompt::Suggestion> customerCompleter(const CustomerMap& customers, const prompt::Document& d) {
  return customers.Matching(text::to_lower(d.GetWordBeforeCursor()));
}

bool customerValidator(const CustomerMap& customers, const std::string& param) { return customers.Contains(param); }

}  // namespace vl::cmd::configure
