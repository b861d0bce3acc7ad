#pragma once
// What a completer sees and returns: the text typed so far with its cursor,
// and the suggestions shown under the line.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::prompt {

struct Suggestion {
  std::string Text;         // inserted when the suggestion is chosen
  std::string Description;  // shown beside it
};

// The line being edited; `cursor` is a byte offset into `text`.
class Document {
 public:
  Document(std::string_view text, std::size_t cursor)
      : text_(text), cursor_(cursor < text.size() ? cursor : text.size()) {}

  [[nodiscard]] std::string_view Text() const { return text_; }
  [[nodiscard]] std::size_t Cursor() const { return cursor_; }
  [[nodiscard]] std::string_view TextBeforeCursor() const { return text_.substr(0, cursor_); }
  // The text between the last blank before the cursor and the cursor.
  [[nodiscard]] std::string_view GetWordBeforeCursor() const {
    std::string_view before = TextBeforeCursor();
    std::size_t blank = before.rfind(' ');
    return blank == std::string_view::npos ? before : before.substr(blank + 1);
  }

 private:
  std::string_view text_;
  std::size_t cursor_;
};

using Completer = std::function<std::vector<Suggestion>(const Document&)>;

}  // namespace vl::prompt
