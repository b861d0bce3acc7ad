#pragma once
// The customers fetched for `configure`, kept for completing and checking
// the customer id typed at its last prompt. Only what that needs is kept:
// every id and name once, in large blocks of text, with small indexes over them,
// so a long list costs little more than its names, and a keystroke a scan
// of them without a copy.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/customer/customers.hpp"
#include "platform/prompt/document.hpp"

namespace vl::cmd::configure {

class CustomerMap final : public prompt::SuggestionSource {
 public:
  CustomerMap() = default;
  // The customers of `list`, ready to search.
  explicit CustomerMap(const std::vector<cmd::customer::Customer>& list);

  // Adds a customer in list order; a later customer with an id already seen
  // replaces the earlier name. Call finish() after the last one.
  void add(std::string_view id, std::string_view name);
  // Orders the names and readies the search.
  void finish();
  // Forgets every customer.
  void clear();

  [[nodiscard]] bool contains(std::string_view id) const;
  [[nodiscard]] std::size_t size() const { return by_name_.size(); }
  // The customers whose lower-case name contains `lower_word`, ordered by
  // name (bytewise), as suggestions: the id to insert, the name beside it.
  [[nodiscard]] prompt::Suggestions matching(std::string_view lower_word) const;

  [[nodiscard]] prompt::SuggestionView at(std::uint32_t entry) const override;

 private:
  struct Entry {
    std::uint32_t block = 0;   // the id, then the name, in blocks_[block]
    std::uint32_t offset = 0;  // from the block's start
    std::uint32_t id_bytes = 0;
    std::uint32_t name_bytes = 0;
    // The name in lower case in lower_text_, for the few names whose lower
    // case is not simply that of their ASCII letters; otherwise kPlain.
    std::uint32_t lower = kPlain;
  };
  // The text is kept in blocks that are filled and never moved, so growing
  // it never holds two copies at once.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  static constexpr std::uint32_t kPlain = UINT32_MAX;
  static constexpr std::uint32_t kReplaced = UINT32_MAX;  // the rank of a replaced entry
  struct Lower {
    std::uint64_t start;
    std::uint32_t bytes;
  };

  [[nodiscard]] std::string_view id(std::uint32_t e) const;
  [[nodiscard]] std::string_view name(std::uint32_t e) const;
  [[nodiscard]] bool name_contains(std::uint32_t e, std::string_view lower_word) const;

  std::vector<Block> blocks_;
  std::vector<Entry> entries_;          // in list order, replaced ones included
  std::vector<std::uint32_t> by_name_;  // the live entries, ordered by name
  std::vector<std::uint32_t> rank_;     // for each entry its place in by_name_, or kReplaced
  std::vector<std::uint32_t> by_id_;    // the live entries, ordered by id
  std::string lower_text_;
  std::vector<Lower> lowers_;
  // The last search, which the next one narrows when its word contains the
  // last word (as it does while a word is typed).
  mutable std::string last_word_;
  mutable std::vector<std::uint32_t> last_found_;
  mutable bool have_last_ = false;
};

// The suggestions for the word before the cursor: customers whose name
// contains it, without regard to case. Ids are not searched.
prompt::Suggestions customerCompleter(const CustomerMap& customers, const prompt::Document& d);

// Accepts exactly the fetched ids (whole, case-sensitive).
bool customerValidator(const CustomerMap& customers, const std::string& param);

// Does `haystack`, with its ASCII capitals read as small letters, contain
// `lower_needle` (which holds no ASCII capitals)?
bool contains_ascii_folded(std::string_view haystack, std::string_view lower_needle);

}  // namespace vl::cmd::configure
