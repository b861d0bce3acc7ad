/*
 * Applies keys to one line of text and keeps the cursor, the suggestions and the chosen one in
 * step with it. A key either goes to an editing helper or comes straight back as an Outcome for
 * the caller to act on. Typing, erasing and moving end in refresh, which asks the completer anew;
 * stepping through suggestions edits the line without asking, so repeated steps walk one list. The
 * cursor is a byte offset and must stay on a character boundary.
 */
#include "platform/prompt/editor.hpp"

#include <algorithm>
#include <utility>

#include "platform/prompt/display.hpp"
#include "platform/text/utf8.hpp"

namespace vl::prompt {

LineEditor::LineEditor(Completer completer, std::size_t max_bytes)
    : completer_(std::move(completer)), max_bytes_(max_bytes) {
  refresh();
}

Outcome LineEditor::apply(const Key& key) {
  switch (key.kind) {
    case KeyKind::Text:
      insert(key.text);
      break;
    case KeyKind::Enter:
      return Outcome::Accept;
    case KeyKind::Interrupt:
      return Outcome::Interrupt;
    case KeyKind::Suspend:
      return Outcome::Suspend;
    case KeyKind::EndOfInput:
      if (line_.empty()) return Outcome::EndOfInput;
      if (cursor_ < line_.size()) erase(cursor_, cursor_ + text::decode_utf8(line_, cursor_).length);
      break;
    case KeyKind::Tab:
      step_selection(1);
      break;
    case KeyKind::BackTab:
      step_selection(-1);
      break;
    case KeyKind::Backspace:
      if (cursor_ > 0) erase(cursor_ - previous_char_length(line_, cursor_), cursor_);
      break;
    case KeyKind::Delete:
      if (cursor_ < line_.size()) erase(cursor_, cursor_ + text::decode_utf8(line_, cursor_).length);
      break;
    case KeyKind::Left:
      if (cursor_ > 0) move_to(cursor_ - previous_char_length(line_, cursor_));
      break;
    case KeyKind::Right:
      if (cursor_ < line_.size()) move_to(cursor_ + text::decode_utf8(line_, cursor_).length);
      break;
    case KeyKind::Home:
      move_to(0);
      break;
    case KeyKind::End:
      move_to(line_.size());
      break;
    case KeyKind::KillToEnd:
      erase(cursor_, line_.size());
      break;
    case KeyKind::KillToStart:
      erase(0, cursor_);
      break;
  }
  return Outcome::Continue;
}

void LineEditor::insert(std::string_view text) {
  // The min keeps the unsigned subtraction from wrapping when the line is already past the limit;
  // room is then zero.
  const std::size_t room = max_bytes_ - std::min(line_.size(), max_bytes_);
  if (text.size() > room) {
    // Cut at the start of a character, so the line stays whole characters.
    std::size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    // With room for 4 bytes, "abcé" (5 bytes) has a continuation byte at index 4, so keep drops to
    // 3 and "abc" goes in.
    text = text.substr(0, keep);
    overflowed_ = true;
  }
  if (text.empty()) return;
  line_.insert(cursor_, text);
  cursor_ += text.size();
  refresh();
}

void LineEditor::erase(std::size_t from, std::size_t to) {
  if (from >= to) return;
  line_.erase(from, to - from);
  cursor_ = from;
  if (line_.empty()) overflowed_ = false;
  refresh();
}

void LineEditor::move_to(std::size_t at) {
  if (at == cursor_) return;
  // The word before the cursor changes with it, and with it the suggestions.
  cursor_ = at;
  refresh();
}

// For "git ch" with the cursor at 6 the word starts at 4; choosing "checkout" gives "git checkout"
// with the cursor at 12, and the next step replaces bytes 4 to 12. Text after the cursor is kept.
void LineEditor::step_selection(int direction) {
  if (suggestions_.empty()) return;
  const std::size_t n = suggestions_.size();
  if (!selected_) {
    word_start_ = cursor_ - Document(line_, cursor_).get_word_before_cursor().size();
    selected_ = direction > 0 ? 0 : n - 1;
  } else {
    // Adding n before subtracting avoids unsigned wrap: with 3 entries, back from 0 is (0 + 3 - 1)
    // % 3 = 2.
    selected_ = direction > 0 ? (*selected_ + 1) % n : (*selected_ + n - 1) % n;
  }
  // The list stays as it is while stepping: only typing asks the completer.
  const std::string_view text = suggestions_[*selected_].text;
  line_.replace(word_start_, cursor_ - word_start_, text);
  cursor_ = word_start_ + text.size();
}

// An index into the old list means nothing in the new one, so the choice is dropped. An empty
// completer is not called, since an empty std::function throws.
void LineEditor::refresh() {
  selected_.reset();
  suggestions_ = completer_ ? completer_(Document(line_, cursor_)) : prompt::Suggestions{};
}

}  // namespace vl::prompt
