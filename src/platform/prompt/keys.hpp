#pragma once
// Turns the bytes a terminal sends in raw mode into editing keys: printable
// text (UTF-8 kept whole), control keys and the escape sequences of the
// arrow, home, end and delete keys.

#include <string>
#include <string_view>
#include <vector>

namespace vl::prompt {

enum class KeyKind {
  Text,  // printable characters, in `text`
  Enter,
  Tab,
  BackTab,  // shift-tab
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  KillToEnd,    // Ctrl-K
  KillToStart,  // Ctrl-U
  Interrupt,    // Ctrl-C
  Suspend,      // Ctrl-Z
  EndOfInput,   // Ctrl-D
};

struct Key {
  KeyKind kind;
  std::string text;

  bool operator==(const Key&) const = default;
};

// Keeps an unfinished sequence (a UTF-8 character or an escape sequence cut
// between two reads) until the rest arrives.
class KeyDecoder {
 public:
  // Decodes `bytes` and appends the keys they complete to `keys`. Bytes that
  // are no key (other control characters, unknown escape sequences, invalid
  // UTF-8) are dropped.
  void feed(std::string_view bytes, std::vector<Key>& keys);

 private:
  enum class State { Ground, Escape, Csi, Ss3, Utf8 };

  void ground(char c, std::vector<Key>& keys);
  void csi_final(char c, std::vector<Key>& keys);
  static void push_text(std::vector<Key>& keys, std::string_view text);

  State state_ = State::Ground;
  std::string pending_;  // parameters of a CSI sequence, or a partial character
  std::size_t utf8_need_ = 0;
};

}  // namespace vl::prompt
