#pragma once
// A cursor over JSON text, for reading the plain form a service sends
// without parsing the whole text first. Each step checks what it passes
// over and reports anything else as a failure, after which the cursor's
// place is unspecified and the caller gives up on the text. Nothing is
// read past the end of the text, which needs no padding. The text may still
// be arriving: a scanner given an `Arrival` waits for more wherever a step
// reaches the end of what came so far, so a token may span two arrivals.

#include <string>
#include <string_view>

#include "platform/text/equal.hpp"

namespace vl::json {

// A string as it stands in the text, quotes included.
struct StringToken {
  std::string_view text;  // empty when no whole string came
  // Its content is plain ASCII with nothing to escape (see plain_ascii_length).
  bool plain = false;

  [[nodiscard]] std::string_view content() const { return text.substr(1, text.size() - 2); }
};

// Text that grows at its end while it is read, in one buffer that does not
// move.
class Arrival {
 public:
  virtual ~Arrival() = default;
  // Waits until the text goes on past `end`, or is known to be whole;
  // returns where it ends then (`end` when it is whole).
  virtual const char* more(const char* end) = 0;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
  // The text received so far, which `arrival` lengthens when asked.
  Scanner(std::string_view text, Arrival* arrival) : Scanner(text) { arrival_ = arrival; }

  // Where the next token starts.
  const char* position() {
    skip_blanks();
    return p_;
  }
  // The next token's first character, or '\0' at the end of the text.
  char peek() {
    skip_blanks();
    return p_ < end_ ? *p_ : '\0';
  }
  // Passes `c` (a bracket, comma or colon) when it comes next.
  bool consume(char c) {
    if (peek() != c || p_ == end_) return false;
    ++p_;
    return true;
  }
  // Passes `text` when it comes next, exactly.
  bool consume_text(std::string_view text) {
    skip_blanks();
    while (static_cast<size_t>(end_ - p_) < text.size() && grow()) {
    }
    if (static_cast<size_t>(end_ - p_) < text.size() || !text::equal_short(std::string_view(p_, text.size()), text)) {
      return false;
    }
    p_ += text.size();
    return true;
  }
  // Where the text received so far ends: the bytes before it may be read.
  [[nodiscard]] const char* end() const { return end_; }
  // Whether nothing but blanks is left (waiting for the whole text).
  bool at_end() {
    skip_blanks();
    return p_ == end_;
  }

  // The next token, which must be a string.
  StringToken string_token();
  // The next token, which must be a literal or a number: its characters
  // up to the next delimiter (empty when none come).
  std::string_view scalar_token();
  // Passes over one value of any kind. Only its quotes and brackets are
  // looked at: false when they do not close before the text ends.
  bool skip_value();

 private:
  // Answers are mostly compact: a token nearly always comes next. Blanks
  // and control characters all sort before the space.
  static bool sorts_after_space(char c) { return static_cast<unsigned char>(c) > ' '; }
  void skip_blanks() {
    if (p_ < end_ && sorts_after_space(*p_)) return;
    skip_some_blanks();
  }
  void skip_some_blanks();
  // Takes in what arrived since; false when nothing more will.
  bool grow() { return arrival_ != nullptr && grow_from_arrival(); }
  bool grow_from_arrival();

  const char* p_;
  const char* end_;
  Arrival* arrival_ = nullptr;
};

// A string token's content as a reader would take it: escapes decoded
// (into `scratch` when there are any). False for what a reader rejects or
// may read otherwise: raw control characters, invalid UTF-8, bad escapes
// and lone surrogates.
bool decode_string(const StringToken& token, std::string& scratch, std::string_view& content);

}  // namespace vl::json
