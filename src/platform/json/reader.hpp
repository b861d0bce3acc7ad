#pragma once
// The one JSON reader (RFC 8259), for answers, input files and tokens: a
// pull reader over JSON text. The caller asks what kind of value comes
// next and reads it: a scalar, or an object or array member by member, so
// a list's elements can be handed on one at a time and nothing is built
// that the caller does not keep. Every step checks what it passes over; a
// fault is a SyntaxError with its offset, in the usual decoder wording
// ("unexpected end of JSON input", "invalid character 'x' looking for
// beginning of value"), after which every step gives that error again.
//
// Numbers are handed on as their exact text. Strings are decoded, each
// byte of invalid UTF-8 and each unpaired surrogate escape read as U+FFFD,
// so one bad byte fails no text. Nesting is limited (a limit of the
// caller's) and nothing recurses on the data's depth, so no input can
// exhaust the stack. Only the first value is read; what follows it is the
// caller's to check (`expect_end`) or ignore.
//
// The text may still be arriving: a reader given an `Arrival` waits for
// more wherever a step reaches the end of what came so far.
//
// Also here: whole texts (input files, tokens) parsed as one value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/json/value.hpp"

namespace vl::json {

// Input files: nesting beyond this many containers is refused.
inline constexpr size_t kMaxNestingDepth = 10000;

// The kind of a JSON value.
enum class Token : uint8_t { Null, Bool, Number, String, Array, Object };

// The kind in words, as type errors name it: "null", "bool", "number",
// "string", "array" or "object".
std::string_view kind_name(Token t);

// Text that grows at its end while it is read, in one buffer that does not
// move.
class Arrival {
 public:
  virtual ~Arrival() = default;
  // Waits until the text goes on past `end`, or is known to be whole;
  // returns where it ends then (`end` when it is whole).
  virtual const char* more(const char* end) = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view text, size_t max_depth = kMaxNestingDepth) : s_(text), max_depth_(max_depth) {}
  // The text received so far, which `arrival` lengthens when asked.
  Reader(std::string_view text, Arrival* arrival, size_t max_depth)
      : s_(text), max_depth_(max_depth), arrival_(arrival) {}

  // The kind of the value that comes next; a character that begins no
  // value is a fault.
  Result<Token> peek();

  // Each reads the value that comes next, which must be of its kind (as
  // `peek` tells; another kind is a fault).
  Status null();
  Result<bool> boolean();
  // The number's text, exactly as it stands.
  Result<std::string_view> number();
  // The string's content, decoded; valid until the next step.
  Result<std::string_view> string();
  // The same, into `out` (replacing what it held), copied once.
  Status string_into(std::string& out);

  // An object: `begin_object`, then `next_member` until it gives false
  // (the object has closed), reading each member's value in between.
  // The key is decoded and valid until the next step.
  Status begin_object();
  Result<bool> next_member(std::string_view& key);
  // An array: `begin_array`, then `next_element` until it gives false,
  // reading each element in between.
  Status begin_array();
  Result<bool> next_element();

  // Passes over the value that comes next, checking it.
  Status skip();
  // The text of the value that comes next, as it stands (a string with
  // its quotes), checked.
  Result<std::string_view> raw();
  // Reads the value that comes next whole.
  Result<Value> value();

  // Passes over the rest of the first value, however far it was read:
  // after an early stop (a value of the wrong kind for its reader), a
  // fault anywhere in it still wins.
  Status finish();
  // Once the first value was read: fails unless only white space follows.
  Status expect_end();

 private:
  // What the text must hold next.
  enum class Due : uint8_t { Value, FirstElement, FirstMember, Member, AfterValue, Done };

  std::unexpected<Error> fault(std::string reason);
  std::unexpected<Error> bad(std::string_view context);
  std::unexpected<Error> eof();
  std::unexpected<Error> broken() const { return fail(*error_); }
  // Whether the text ends here (once nothing more arrives).
  bool at_end() { return i_ >= s_.size() && !grow(); }
  // Whether `n` more bytes are there (or come).
  bool has(size_t n) {
    while (s_.size() - i_ < n) {
      if (!grow()) return false;
    }
    return true;
  }
  bool grow();
  // Compact text has no white space between tokens: the usual case is
  // settled here without a call.
  void skip_space() {
    if (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) > ' ') return;
    skip_space_run();
  }
  void skip_space_run();
  Status wrong_kind(Token want);
  [[nodiscard]] bool begins(Token want) const;
  Status open(char bracket);
  void value_read();
  Status read_key(std::string* out, bool own);
  Result<bool> next_member_key(std::string* out, bool own = true);
  Status skip_scalar();
  Result<std::string_view> string_literal(std::string* out);
  size_t closing_quote(size_t from);
  Status escape(std::string* out);
  Result<unsigned> hex4();
  Status literal(std::string_view word);
  Status number_literal();

  std::string_view s_;
  size_t i_ = 0;
  size_t max_depth_;
  Due due_ = Due::Value;
  std::vector<bool> open_;  // the containers open, innermost last: true for an object
  std::string scratch_;     // a string or key that needed decoding
  std::string_view key_;    // the last key read: of the text, or of scratch_
  std::optional<Error> error_;
  Arrival* arrival_ = nullptr;
};

// Input files and tokens as generic values: the whole text must be one JSON
// value (read by the rules above), nested at most kMaxNestingDepth
// deep, with only white space after it.

// Parses `text` as one JSON value; only white space may follow it. A fault
// in the text is a SyntaxError.
Result<Value> parse(std::string_view text);

// The error of reading `text` with the place of its fault appended, for
// texts a person edits: "invalid character 'x' after array element at line
// 12, column 5" (see text::position_of for the counting). An error without
// an offset comes back as it is.
Error with_position(const Error& err, std::string_view text);

}  // namespace vl::json
