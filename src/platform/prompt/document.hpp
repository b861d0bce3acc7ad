#pragma once
// What a completer sees and returns: the text typed so far with its cursor,
// and the suggestions shown under the line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::prompt {

struct Suggestion {
  std::string text;         // inserted when the suggestion is chosen
  std::string Description;  // shown beside it
};

// A suggestion as the prompt reads it, pointing into where it is kept.
struct SuggestionView {
  std::string_view text;
  std::string_view Description;
};

// Storage of many suggestions that a completer keeps for the whole prompt,
// so that a list of them costs an index per entry instead of a copy.
class SuggestionSource {
 public:
  virtual ~SuggestionSource() = default;
  [[nodiscard]] virtual SuggestionView at(std::uint32_t entry) const = 0;
};

// The suggestions for one state of the line: either a list of their own, or
// entries picked from a source.
class Suggestions {
 public:
  Suggestions() = default;
  // A list of its own; a completer may simply return a vector.
  Suggestions(std::vector<Suggestion> list) : owned_(std::move(list)) {}  // NOLINT(google-explicit-constructor)
  // The entries `picks` of `source`, in that order; `source` must outlive the
  // suggestions.
  Suggestions(const SuggestionSource& source, std::vector<std::uint32_t> picks)
      : source_(&source), picks_(std::move(picks)) {}

  [[nodiscard]] std::size_t size() const { return source_ != nullptr ? picks_.size() : owned_.size(); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] SuggestionView operator[](std::size_t i) const {
    if (source_ != nullptr) return source_->at(picks_[i]);
    return {owned_[i].text, owned_[i].Description};
  }

 private:
  std::vector<Suggestion> owned_;
  const SuggestionSource* source_ = nullptr;
  std::vector<std::uint32_t> picks_;
};

// The line being edited; `cursor` is a byte offset into `text`.
class Document {
 public:
  Document(std::string_view text, std::size_t cursor)
      : text_(text), cursor_(cursor < text.size() ? cursor : text.size()) {}

  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] std::size_t cursor() const { return cursor_; }
  [[nodiscard]] std::string_view text_before_cursor() const { return text_.substr(0, cursor_); }
  // The text between the last blank before the cursor and the cursor.
  [[nodiscard]] std::string_view get_word_before_cursor() const {
    std::string_view before = text_before_cursor();
    std::size_t blank = before.rfind(' ');
    return blank == std::string_view::npos ? before : before.substr(blank + 1);
  }

 private:
  std::string_view text_;
  std::size_t cursor_;
};

using Completer = std::function<Suggestions(const Document&)>;

}  // namespace vl::prompt
