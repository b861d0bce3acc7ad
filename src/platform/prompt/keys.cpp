/*
 * Decodes terminal input with a small state machine that takes one byte at a time, except for runs
 * of printable ASCII. feed dispatches on the state, ground handles a byte outside any sequence and
 * may open one, and csi_final turns a finished CSI sequence into a key. State, collected bytes and
 * expected length live in the decoder, so a sequence may be split over several feed calls at any
 * byte. One decoder must therefore see the whole input in order.
 */
#include "platform/prompt/keys.hpp"

#include "platform/text/utf8.hpp"

namespace vl::prompt {
namespace {

// CSI sequences can carry parameters; a longer run is no key of ours.
constexpr std::size_t kMaxCsiParams = 16;

// Reads the length from the lead byte's high bits: 0xE2 & 0xF0 is 0xE0, so 3 bytes. Zero means
// that the byte cannot start a multi-byte character.
std::size_t utf8_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

// The merge also reaches a Text key left in the vector by an earlier feed call, if the caller has
// not cleared it.
void KeyDecoder::push_text(std::vector<Key>& keys, std::string_view text) {
  // Consecutive characters form one key, so a pasted line is one insertion.
  if (!keys.empty() && keys.back().kind == KeyKind::Text) {
    keys.back().text.append(text);
  } else {
    keys.push_back({KeyKind::Text, std::string(text)});
  }
}

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& keys) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto b = static_cast<unsigned char>(c);
    // Only in Ground: within a sequence the same bytes are parameters or final bytes, as the "3"
    // and "~" in ESC [ 3 ~ (Delete).
    if (state_ == State::Ground && b >= 0x20 && b < 0x7F) {
      // A run of printable ASCII (a paste) is taken in one piece.
      std::size_t end = i + 1;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7F) ++end;
      push_text(keys, bytes.substr(i, end - i));
      // The loop's own increment then moves on to end, the first byte after the run.
      i = end - 1;
      continue;
    }
    switch (state_) {
      case State::Ground:
        ground(c, keys);
        break;
      case State::Escape:
        if (c == '[') {
          state_ = State::Csi;
          pending_.clear();
        } else if (c == 'O') {
          state_ = State::Ss3;
        } else {
          // A lone escape is no key; the byte after it starts afresh.
          state_ = State::Ground;
          ground(c, keys);
        }
        break;
      case State::Csi:
        // A byte in this range ends the sequence; what was collected before it stays in pending_
        // for csi_final to read.
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          csi_final(c, keys);
        } else if (b < 0x20 || b > 0x7E || pending_.size() >= kMaxCsiParams) {
          state_ = State::Ground;  // not a sequence after all
        } else {
          pending_ += c;
        }
        break;
      case State::Ss3:
        state_ = State::Ground;
        // Just one byte is read after ESC O; a letter not listed here yields no key.
        if (c == 'C') keys.push_back({KeyKind::Right, {}});
        if (c == 'D') keys.push_back({KeyKind::Left, {}});
        if (c == 'H') keys.push_back({KeyKind::Home, {}});
        if (c == 'F') keys.push_back({KeyKind::End, {}});
        break;
      case State::Utf8:
        if ((b & 0xC0) != 0x80) {
          state_ = State::Ground;  // cut short: drop it and read this byte afresh
          ground(c, keys);
          break;
        }
        pending_ += c;
        // The lead byte only promised a length, so the whole character is decoded before it counts
        // as text. For E2 82 AC (the euro sign) the need is 3, and the key is pushed on the third
        // byte.
        if (pending_.size() == utf8_need_) {
          state_ = State::Ground;
          const text::CodePoint cp = text::decode_utf8(pending_, 0);
          if (cp.valid && !text::is_control(cp.value)) push_text(keys, pending_);
        }
        break;
    }
  }
}

// Expects state_ to be Ground already: feed resets it before passing on a byte that broke off a
// sequence, and this method may then open a new one.
void KeyDecoder::ground(char c, std::vector<Key>& keys) {
  const auto b = static_cast<unsigned char>(c);
  switch (b) {
    case '\r':
    case '\n':
      keys.push_back({KeyKind::Enter, {}});
      return;
    case '\t':
      keys.push_back({KeyKind::Tab, {}});
      return;
    // Terminals differ in which of these two bytes the Backspace key sends.
    case 0x7F:
    case 0x08:
      keys.push_back({KeyKind::Backspace, {}});
      return;
    // Ctrl with a letter sends the letter's low five bits: Ctrl-A is 0x41 & 0x1F = 0x01, and
    // Ctrl-K is 0x0B.
    case 0x01:
      keys.push_back({KeyKind::Home, {}});
      return;
    case 0x05:
      keys.push_back({KeyKind::End, {}});
      return;
    case 0x02:
      keys.push_back({KeyKind::Left, {}});
      return;
    case 0x06:
      keys.push_back({KeyKind::Right, {}});
      return;
    case 0x0B:
      keys.push_back({KeyKind::KillToEnd, {}});
      return;
    case 0x15:
      keys.push_back({KeyKind::KillToStart, {}});
      return;
    case 0x03:
      keys.push_back({KeyKind::Interrupt, {}});
      return;
    case 0x04:
      keys.push_back({KeyKind::EndOfInput, {}});
      return;
    case 0x1A:
      keys.push_back({KeyKind::Suspend, {}});
      return;
    case 0x1B:
      // No key is pushed yet, as only the next byte tells whether a sequence follows.
      state_ = State::Escape;
      return;
    default:
      break;
  }
  if (b < 0x20) return;  // other control characters are no key
  if (b < 0x80) {
    // Printable ASCII gets here only after a lone escape, because feed takes it in runs otherwise.
    push_text(keys, std::string_view(&c, 1));
    return;
  }
  utf8_need_ = utf8_length(b);
  if (utf8_need_ == 0) return;  // a stray continuation or invalid lead byte
  // assign also clears parameters left from an earlier CSI sequence, which would upset the length
  // check in feed.
  pending_.assign(1, c);
  state_ = State::Utf8;
}

// Parameters count only for "~", so ESC [ 1 ; 5 C, an arrow with a modifier, is still Right.
void KeyDecoder::csi_final(char c, std::vector<Key>& keys) {
  switch (c) {
    case 'A':  // up and down move through the suggestions (no history)
      keys.push_back({KeyKind::BackTab, {}});
      return;
    case 'B':
      keys.push_back({KeyKind::Tab, {}});
      return;
    case 'C':
      keys.push_back({KeyKind::Right, {}});
      return;
    case 'D':
      keys.push_back({KeyKind::Left, {}});
      return;
    case 'H':
      keys.push_back({KeyKind::Home, {}});
      return;
    case 'F':
      keys.push_back({KeyKind::End, {}});
      return;
    case 'Z':
      keys.push_back({KeyKind::BackTab, {}});
      return;
    case '~':
      // Terminals number Home and End differently, hence two values for each. The whole parameter
      // must match: "3" is Delete, "3;5" is no key.
      if (pending_ == "1" || pending_ == "7") keys.push_back({KeyKind::Home, {}});
      if (pending_ == "4" || pending_ == "8") keys.push_back({KeyKind::End, {}});
      if (pending_ == "3") keys.push_back({KeyKind::Delete, {}});
      return;
    default:
      return;
  }
}

}  // namespace vl::prompt
