#pragma once
// The state of one line being edited: text, cursor and the suggestion list,
// changed key by key. Knows nothing of terminals, so it is tested with key
// sequences alone.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompt/document.hpp"
#include "platform/prompt/keys.hpp"

namespace vl::prompt {

// What a key asks of the prompt.
enum class Outcome {
  Continue,
  Accept,      // Enter: the line is the answer
  EndOfInput,  // Ctrl-D on an empty line
  Interrupt,   // Ctrl-C
  Suspend,     // Ctrl-Z: the prompt stops the program until it is continued
};

// The most bytes an answer may hold. Typing or pasting past it keeps the
// line at the limit and marks it as overflowed.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

class LineEditor {
 public:
  // `completer` may be empty: no suggestions. The line holds at most
  // `max_bytes`.
  explicit LineEditor(Completer completer, std::size_t max_bytes = kMaxAnswerBytes);

  Outcome apply(const Key& key);

  [[nodiscard]] const std::string& Line() const { return line_; }
  [[nodiscard]] std::size_t cursor() const { return cursor_; }
  [[nodiscard]] const prompt::Suggestions& suggestions() const { return suggestions_; }
  // Was text dropped because the line would have grown past its limit?
  // Cleared when the line is emptied.
  [[nodiscard]] bool overflowed() const { return overflowed_; }
  // The suggestion chosen with TAB, if any.
  [[nodiscard]] std::optional<std::size_t> selected() const { return selected_; }

 private:
  void insert(std::string_view text);
  void erase(std::size_t from, std::size_t to);
  void move_to(std::size_t at);
  void step_selection(int direction);
  // Asks the completer again; called whenever the text changed by editing.
  void refresh();

  Completer completer_;
  std::size_t max_bytes_;
  bool overflowed_ = false;
  std::string line_;
  std::size_t cursor_ = 0;
  prompt::Suggestions suggestions_;
  std::optional<std::size_t> selected_;
  // Where the word replaced by the chosen suggestion starts; the inserted
  // text runs from here to the cursor, and the next TAB replaces it again.
  std::size_t word_start_ = 0;
};

}  // namespace vl::prompt
