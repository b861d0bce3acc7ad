#pragma once
// The customers fetched for `configure`, kept for completing and checking
// the customer id typed at its last prompt.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "customers/customers.hpp"
#include "platform/prompt/document.hpp"

namespace vl::cmd::configure {

class CustomerMap {
 public:
  // Ids map to names; a later customer with an id already seen replaces the
  // earlier name.
  explicit CustomerMap(const std::vector<customers::Customer>& list);

  [[nodiscard]] bool Contains(const std::string& id) const { return names_.contains(id); }
  [[nodiscard]] std::size_t size() const { return names_.size(); }
  // The customers whose lower-case name contains `lower_word`, ordered by
  // name (bytewise), as suggestions: the id to insert, the name beside it.
  [[nodiscard]] std::vector<prompt::Suggestion> Matching(std::string_view lower_word) const;

 private:
  struct Entry {
    std::string id;
    std::string name;
    std::string lower_name;
  };

  std::unordered_map<std::string, std::string> names_;
  // Sorted by name once, so each key typed costs one pass and no sort.
  std::vector<Entry> by_name_;
};

// The suggestions for the word before the cursor: customers whose name
// contains it, without regard to case. Ids are not searched.
std::vector<prompt::Suggestion> customerCompleter(const CustomerMap& customers, const prompt::Document& d);

// Accepts exactly the fetched ids (whole, case-sensitive).
bool customerValidator(const CustomerMap& customers, const std::string& param);

}  // namespace vl::cmd::configure
