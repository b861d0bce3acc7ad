/*
 * Parses JSON text by hand, in one of two modes. When building, it returns the whole text as a
 * Value tree; when checking, it reads just the first value and collects the spans that a reader
 * limited to 64-bit integers, doubles and valid Unicode would not take as they stand. Both modes
 * share one loop that keeps open containers on explicit stacks instead of recursing, and one
 * position that moves forward through the text. Faults become syntax errors carrying that
 * position, which can later be turned into a line and column.
 */
#include "platform/json/parse.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "platform/text/position.hpp"
#include "platform/text/strings.hpp"
#include "platform/text/utf8.hpp"

namespace vl::json {
namespace {

// A byte as error texts show it: 'x', '\n', '\x01', '\u0085', 'é'.
std::string quote_char(unsigned char c) {
  if (c == '\'') return R"('\'')";
  if (c == '"') return R"('"')";
  std::string q = "'";
  switch (c) {
    case '\a':
      q += "\\a";
      break;
    case '\b':
      q += "\\b";
      break;
    case '\f':
      q += "\\f";
      break;
    case '\n':
      q += "\\n";
      break;
    case '\r':
      q += "\\r";
      break;
    case '\t':
      q += "\\t";
      break;
    case '\v':
      q += "\\v";
      break;
    case '\\':
      q += "\\\\";
      break;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      if (c < 0x20 || c == 0x7F) {
        q += "\\x";
        q += kHex[c >> 4];
        q += kHex[c & 15];
      } else if (c < 0x80) {
        q += static_cast<char>(c);
      } else if (c <= 0xA0 || c == 0xAD) {
        q += "\\u00";
        q += kHex[c >> 4];
        q += kHex[c & 15];
      } else {
        text::append_utf8(q, c);  // the byte read as a Latin-1 character
      }
    }
  }
  return q + "'";
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Does the integer literal (optional '-', digits) fall outside the range
// that 64-bit readers take (signed when negative, unsigned otherwise)?
bool is_wide_integer(std::string_view lit) {
  bool negative = lit.front() == '-';
  std::string_view digits = negative ? lit.substr(1) : lit;
  std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  // The grammar allows no leading zeros, so a longer literal is larger and equal lengths compare
  // as text in numeric order. The limit itself still fits: 18446744073709551615 is not wide,
  // 18446744073709551616 is.
  if (digits.size() != limit.size()) return digits.size() > limit.size();
  return digits > limit;
}

// Does the literal's magnitude exceed the double range? Only asked about
// literals that std::from_chars reports out of range (too big or too small).
bool beyond_double(std::string_view lit) {
  size_t i = lit.front() == '-' ? 1 : 0;
  int64_t digits_before_point = 0;
  int64_t zeros_after_point = 0;
  bool seen_nonzero = false;
  for (; i < lit.size() && is_digit(lit[i]); ++i) {
    seen_nonzero = seen_nonzero || lit[i] != '0';
    if (seen_nonzero) ++digits_before_point;
  }
  if (i < lit.size() && lit[i] == '.') {
    for (++i; i < lit.size() && is_digit(lit[i]); ++i) {
      if (!seen_nonzero && lit[i] == '0') ++zeros_after_point;
      seen_nonzero = seen_nonzero || lit[i] != '0';
    }
  }
  int64_t exp = 0;
  if (i < lit.size()) {  // exponent
    // The literal has passed number(), so a sign or a digit is sure to follow the 'e' and the
    // indexing stays in range.
    bool negative = lit[++i] == '-';
    if (lit[i] == '-' || lit[i] == '+') ++i;
    // Capping after each digit keeps the arithmetic within int64_t however long the exponent is.
    for (; i < lit.size(); ++i) exp = std::min<int64_t>(exp * 10 + (lit[i] - '0'), 1'000'000'000);
    if (negative) exp = -exp;
  }
  // This is the power of ten of the first nonzero digit: 123e400 gives 3 - 1 + 400 = 402, and
  // 0.05e-400 gives -400 - 1 - 1 = -402. As the literal is already known to be out of range, the
  // sign alone tells too big from too small.
  int64_t magnitude = digits_before_point > 0 ? digits_before_point - 1 + exp : exp - zeros_after_point - 1;
  return magnitude > 0;
}

// Classifies a number literal for readers limited to 64-bit integers and
// doubles (signed range for negative integers, unsigned otherwise).
std::optional<Rewrite> wide_number(std::string_view lit, bool integer, size_t start) {
  if (integer && !is_wide_integer(lit)) return std::nullopt;
  double d = 0;
  auto res = std::from_chars(lit.data(), lit.data() + lit.size(), d);
  // from_chars reports the same error for 1e400 and 1e-400; only the first counts as overflow. The
  // second is a fraction that merely underflows, so it needs no rewrite.
  bool overflow = res.ec == std::errc::result_out_of_range && beyond_double(lit);
  if (!integer && !overflow) return std::nullopt;
  // An integer gets here only when it is wide. 18446744073709551616 still fits a double and is
  // marked IntegerAsFraction; one with 400 digits does not and is marked NumberAsString, as is
  // 1e400.
  return Rewrite{start, start + lit.size(),
                 overflow ? Rewrite::Kind::NumberAsString : Rewrite::Kind::IntegerAsFraction};
}

// Holds the state of a single run. When building, objects_, containers_ and keys_ have the same
// depth; when checking, only objects_ grows and the values returned are placeholders. The text is
// only viewed, so it must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, bool build) : s_(text), build_(build) {}

  // Reads one value; leaves pos() just past it.
  Result<Value> value();
  Status expect_end();
  [[nodiscard]] size_t pos() const { return i_; }
  std::vector<Rewrite>& rewrites() { return rewrites_; }

 private:
  // Carries no offset, so with_position() leaves such an error unchanged.
  static std::unexpected<Error> eof() {
    return fail(Error(std::make_shared<SyntaxError>("unexpected end of JSON input", std::nullopt)));
  }
  // A fault at the current character.
  std::unexpected<Error> fault(std::string reason) const {
    return fail(Error(std::make_shared<SyntaxError>(std::move(reason), i_)));
  }
  // Reads the current character, so callers must have ruled out the end of the text first.
  std::unexpected<Error> bad(std::string_view context) const {
    return fault("invalid character " + quote_char(static_cast<unsigned char>(s_[i_])) + " " + std::string(context));
  }
  bool at_end() const { return i_ >= s_.size(); }
  void skip_space() {
    while (i_ < s_.size() && is_space(s_[i_])) ++i_;
  }

  Result<bool> open_container();  // true when the container closed at once
  Status member_key();
  Result<bool> after_element(Value& v);  // true when a further element follows
  Result<Value> scalar();
  Status string_literal(std::string* out);
  Status escape(std::string* out);
  Result<unsigned> hex4();
  Result<Value> number();
  Status literal(std::string_view word);
  void attach(Value v);
  Value pop();  // closes the innermost container

  std::string_view s_;
  size_t i_ = 0;
  bool build_;
  // Open containers: their kinds always; when building, the containers
  // themselves and the pending member key of each.
  std::vector<bool> objects_;
  std::vector<Value> containers_;
  std::vector<std::string> keys_;
  // Entries are in text order and never overlap, because each is added as the position passes it.
  std::vector<Rewrite> rewrites_;  // only collected when not building
};

// Each outer round reads a scalar or opens a container. For [1,{}] the bracket opens, 1 is
// attached and the comma starts another round; {} closes at once and is attached, then the closing
// bracket makes the array itself the current value, and with no container left open it is
// returned.
Result<Value> Parser::value() {
  for (;;) {
    skip_space();
    if (at_end()) return eof();
    Value v;
    if (s_[i_] == '{' || s_[i_] == '[') {
      VL_TRY_ASSIGN(const bool closed, open_container());
      if (!closed) continue;  // read the first element
      v = pop();
    } else {
      auto sv = scalar();
      if (!sv) return sv;
      v = std::move(*sv);
    }
    // Attach the value, closing every container that ends right after it.
    for (;;) {
      if (objects_.empty()) return v;
      VL_TRY_ASSIGN(const bool more, after_element(v));
      if (more) break;
    }
  }
}

Result<bool> Parser::open_container() {
  bool object = s_[i_] == '{';
  // Tested before the bracket is consumed, so the fault points at the bracket that goes one level
  // too deep.
  if (objects_.size() >= kMaxNestingDepth) return fault("exceeded max depth");
  ++i_;
  objects_.push_back(object);
  if (build_) {
    containers_.push_back(object ? Value::make_object() : Value::make_array());
    // Arrays get an unused key slot too, so that pop() can drop one from each stack without asking
    // the kind.
    keys_.emplace_back();
  }
  skip_space();
  if (at_end()) return eof();
  // An empty container is accepted only here. After a comma a key or value must follow, so [1,]
  // fails at the closing bracket.
  if (s_[i_] == (object ? '}' : ']')) {
    ++i_;
    return true;
  }
  if (object) VL_TRY(member_key());
  return false;
}

// Expects the position on the first character of the key, with spaces skipped and the end ruled
// out by the caller. Stops just past the colon, where value() goes on.
Status Parser::member_key() {
  if (s_[i_] != '"') return bad("looking for beginning of object key string");
  std::string* key = build_ ? &keys_.back() : nullptr;
  if (key != nullptr) key->clear();
  VL_TRY(string_literal(key));
  skip_space();
  if (at_end()) return eof();
  if (s_[i_] != ':') return bad("after object key");
  ++i_;
  return {};
}

void Parser::attach(Value v) {
  Value& c = containers_.back();
  if (objects_.back()) {
    // With a repeated key the last value wins: {"a":1,"a":2} gives 2.
    c.as_object().insert_or_assign(std::move(keys_.back()), std::move(v));
    keys_.back() = std::string();
  } else {
    c.as_array().push_back(std::move(v));
  }
}

Value Parser::pop() {
  objects_.pop_back();
  if (!build_) return Value();
  Value v = std::move(containers_.back());
  containers_.pop_back();
  keys_.pop_back();
  return v;
}

Result<bool> Parser::after_element(Value& v) {
  // The value must go into its container before a closing bracket pops that container below.
  if (build_) attach(std::move(v));
  skip_space();
  if (at_end()) return eof();
  const bool object = objects_.back();
  const char c = s_[i_];
  if (c == ',') {
    ++i_;
    if (object) {
      skip_space();
      if (at_end()) return eof();
      VL_TRY(member_key());
    }
    return true;
  }
  if (c == (object ? '}' : ']')) {
    ++i_;
    // The closed container becomes the caller's current value, so the next call attaches it to its
    // own parent.
    v = pop();
    return false;
  }
  return bad(object ? "after object key:value pair" : "after array element");
}

Result<Value> Parser::scalar() {
  switch (s_[i_]) {
    case '"': {
      std::string str;
      VL_TRY(string_literal(build_ ? &str : nullptr));
      return Value::string(std::move(str));
    }
    case 't':
      VL_TRY(literal("true"));
      return Value::boolean(true);
    case 'f':
      VL_TRY(literal("false"));
      return Value::boolean(false);
    case 'n':
      VL_TRY(literal("null"));
      return Value::null();
    default:
      if (s_[i_] == '-' || is_digit(s_[i_])) return number();
      return bad("looking for beginning of value");
  }
}

// Does not look past the word: truex reads as true, and the x is left for whatever reads next.
Status Parser::literal(std::string_view word) {
  for (size_t k = 0; k < word.size(); ++k, ++i_) {
    if (at_end()) return eof();
    if (s_[i_] != word[k]) {
      return bad("in literal " + std::string(word) + " (expecting " + quote_char(static_cast<unsigned char>(word[k])) +
                 ")");
    }
  }
  return {};
}

Result<Value> Parser::number() {
  const size_t start = i_;
  bool integer = true;
  if (s_[i_] == '-') {
    ++i_;
    if (at_end()) return eof();
    if (!is_digit(s_[i_])) return bad("in numeric literal");
  }
  // A leading zero stands alone: 012 reads as 0 and leaves 12 unread, which after_element() or
  // expect_end() then refuses.
  if (s_[i_++] != '0') {
    while (!at_end() && is_digit(s_[i_])) ++i_;
  }
  if (!at_end() && s_[i_] == '.') {
    integer = false;
    if (++i_ >= s_.size()) return eof();
    if (!is_digit(s_[i_])) return bad("after decimal point in numeric literal");
    while (!at_end() && is_digit(s_[i_])) ++i_;
  }
  if (!at_end() && (s_[i_] == 'e' || s_[i_] == 'E')) {
    integer = false;
    if (++i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    if (at_end()) return eof();
    if (!is_digit(s_[i_])) return bad("in exponent of numeric literal");
    while (!at_end() && is_digit(s_[i_])) ++i_;
  }
  std::string_view lit = s_.substr(start, i_ - start);
  // The literal's spelling is kept, so a built value loses no digits whatever its size.
  if (build_) return Value::number(std::string(lit));
  if (auto wide = wide_number(lit, integer, start)) rewrites_.push_back(*wide);
  return Value();
}

Status Parser::string_literal(std::string* out) {
  ++i_;  // opening quote
  // Start of the bytes not yet copied. Plain and valid UTF-8 bytes are appended in one piece;
  // whatever is replaced flushes first and then moves the start past itself.
  size_t run = i_;
  auto flush = [&] {
    if (out != nullptr) out->append(s_.data() + run, i_ - run);
  };
  for (;;) {
    if (at_end()) return eof();
    auto c = static_cast<unsigned char>(s_[i_]);
    if (c == '"') {
      flush();
      ++i_;
      return {};
    }
    if (c == '\\') {
      flush();
      VL_TRY(escape(out));
      run = i_;
    } else if (c < 0x20) {
      return bad("in string literal");
    } else if (c < 0x80) {
      ++i_;
    } else {
      const text::CodePoint cp = text::decode_utf8(s_, i_);
      if (cp.valid) {
        i_ += cp.length;
      } else if (build_) {
        // Each byte of invalid UTF-8 reads as U+FFFD, as in answers.
        flush();
        if (out != nullptr) text::append_utf8(*out, 0xFFFD);
        run = ++i_;
      } else {
        rewrites_.push_back(Rewrite{i_, i_ + 1, Rewrite::Kind::InvalidByte});
        ++i_;
      }
    }
  }
}

Status Parser::escape(std::string* out) {
  const size_t start = i_;
  ++i_;  // backslash
  if (at_end()) return eof();
  char c = s_[i_];
  char plain = 0;
  switch (c) {
    case '"':
      plain = '"';
      break;
    case '\\':
      plain = '\\';
      break;
    case '/':
      plain = '/';
      break;
    case 'b':
      plain = '\b';
      break;
    case 'f':
      plain = '\f';
      break;
    case 'n':
      plain = '\n';
      break;
    case 'r':
      plain = '\r';
      break;
    case 't':
      plain = '\t';
      break;
    case 'u':
      break;
    default:
      return bad("in string escape code");
  }
  ++i_;
  if (plain != 0) {
    if (out != nullptr) *out += plain;
    return {};
  }
  VL_TRY_ASSIGN(unsigned code, hex4());
  if (code >= 0xD800 && code <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
    // A high surrogate pairs with a directly following low surrogate escape.
    size_t save = i_;
    i_ += 2;
    VL_TRY_ASSIGN(const unsigned low, hex4());
    if (low >= 0xDC00 && low <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else {
      i_ = save;  // read the next escape on its own
    }
  }
  if (code >= 0xD800 && code <= 0xDFFF) {  // a lone surrogate
    code = 0xFFFD;
    // The span is the whole escape: backslash, u and four digits.
    if (!build_) rewrites_.push_back(Rewrite{start, start + 6, Rewrite::Kind::LoneSurrogate});
  }
  if (out != nullptr) text::append_utf8(*out, code);
  return {};
}

Result<unsigned> Parser::hex4() {
  unsigned v = 0;
  for (int k = 0; k < 4; ++k, ++i_) {
    if (at_end()) return eof();
    int h = text::hex_digit_value(s_[i_]);
    if (h < 0) return bad("in \\u hexadecimal character escape");
    v = v * 16 + static_cast<unsigned>(h);
  }
  return v;
}

Status Parser::expect_end() {
  skip_space();
  if (!at_end()) return bad("after top-level value");
  return {};
}

}  // namespace

Result<Value> parse(std::string_view text) {
  Parser p(text, true);
  auto v = p.value();
  if (!v) return v;
  // Only spaces may follow the value; anything else fails the whole parse.
  VL_TRY(p.expect_end());
  return v;
}

Error with_position(const Error& err, std::string_view text) {
  const auto* syntax = err.as<SyntaxError>();
  if (syntax == nullptr || !syntax->offset()) return err;
  const text::TextPosition at = text::position_of(text, *syntax->offset());
  return wrap_error(syntax->text() + " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column),
                    err);
}

Result<FirstValue> check_first_value(std::string_view text) {
  Parser p(text, false);
  // The text after the value is not examined: for " 1 x" the end is 2, counting the leading space.
  VL_TRY(p.value());
  return FirstValue{p.pos(), std::move(p.rewrites())};
}

}  // namespace vl::json
