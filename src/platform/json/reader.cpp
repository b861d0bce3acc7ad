// The one reader's scanning. Three small economies pay for themselves on
// the loopback guard (at no delay, within 5 times curl): plain string bytes
// are passed eight at a time, a plain key is a view of the text rather than
// a copy, and the white-space skip returns at once when a token comes next.
// Together they took list machines (20 pages of 1,000) from 6.1 to 5.3 times
// curl and event all (50,000 events, 38 MB) from 8.4 to 7.0 times, outputs
// identical (Release, bench/serve_table.py loopback rows, 2027-01-05).

#include "platform/json/reader.hpp"

#include <array>
#include <cstring>
#include <span>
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

bool is_json_digit(char c) { return c >= '0' && c <= '9'; }

// The bytes a string's content may hold as they stand, ASCII only: most
// strings are nothing but these, and are handed on without a copy.
constexpr std::array<bool, 256> make_plain_bytes() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  t['"'] = t['\\'] = false;
  return t;
}
constexpr auto kPlainByte = make_plain_bytes();

// Where the run of plain bytes from `i` ends, eight bytes at a time: a word
// has a byte that is not plain when one is below 0x20, at or above 0x80, a
// quote or a backslash.
size_t plain_run_end(std::string_view s, size_t i) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (s.size() - i >= 8) {
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t slash = w ^ (kOnes * '\\');
    const uint64_t special = (w - kOnes * 0x20) | (quote - kOnes) | (slash - kOnes);
    if (((special | w) & kHigh) != 0) break;
    i += 8;
  }
  while (i < s.size() && kPlainByte[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

// The containers a value() is building, with the elements read so far. A
// small container's go to a stack that all share, and it is made at its
// size when it closes; a large one's, from the kDirectFrom-th on, go to a
// block of its own that grows in place. Either way no element is held
// twice for long.
class OpenContainers {
 public:
  void open(bool object) { open_.push_back(Open{object, object ? members_.size() : items_.size(), Value(), {}}); }
  // The key of the member being read, of the innermost object.
  std::string& key() { return open_.back().key; }
  void add(Value v);
  Value close();

 private:
  struct Open {
    bool object;
    size_t start;  // of its elements in the shared stack
    Value direct;  // its block, once it has one
    std::string key;
  };
  static constexpr size_t kDirectFrom = 1024;

  void go_direct(Open& o);

  std::vector<Open> open_;
  std::vector<Value> items_;
  std::vector<Value::Member> members_;
};

void OpenContainers::add(Value v) {
  Open& o = open_.back();
  if (o.object) {
    Value::Member m{Value::Key(o.key), std::move(v)};
    if (!o.direct.is_null()) return Value::Builder::append_member(o.direct, std::move(m));
    members_.push_back(std::move(m));
    if (members_.size() - o.start >= kDirectFrom) go_direct(o);
    return;
  }
  if (!o.direct.is_null()) return o.direct.as_array().push_back(std::move(v));
  items_.push_back(std::move(v));
  if (items_.size() - o.start >= kDirectFrom) go_direct(o);
}

void OpenContainers::go_direct(Open& o) {
  if (o.object) {
    o.direct = Value::make_object();
    for (auto m = members_.begin() + static_cast<std::ptrdiff_t>(o.start); m != members_.end(); ++m) {
      Value::Builder::append_member(o.direct, std::move(*m));
    }
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(o.start), members_.end());
  } else {
    o.direct = Value::Builder::array_of(std::span(items_).subspan(o.start));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(o.start), items_.end());
  }
}

Value OpenContainers::close() {
  Open o = std::move(open_.back());
  open_.pop_back();
  if (!o.direct.is_null()) {
    if (o.object) {
      Value::Builder::finish_object(o.direct);
    } else {
      Value::Builder::finish_array(o.direct);
    }
    return std::move(o.direct);
  }
  const auto from = static_cast<std::ptrdiff_t>(o.start);
  if (o.object) {
    Value v = Value::Builder::object_of(std::span(members_).subspan(o.start));
    members_.erase(members_.begin() + from, members_.end());
    return v;
  }
  Value v = Value::Builder::array_of(std::span(items_).subspan(o.start));
  items_.erase(items_.begin() + from, items_.end());
  return v;
}

}  // namespace

std::string_view kind_name(Token t) {
  switch (t) {
    case Token::Null:
      return "null";
    case Token::Bool:
      return "bool";
    case Token::Number:
      return "number";
    case Token::String:
      return "string";
    case Token::Array:
      return "array";
    case Token::Object:
      return "object";
  }
  return "value";
}

std::unexpected<Error> Reader::fault(std::string reason) {
  error_ = Error(std::make_shared<SyntaxError>(std::move(reason), i_));
  return broken();
}

std::unexpected<Error> Reader::bad(std::string_view context) {
  return fault("invalid character " + quote_char(static_cast<unsigned char>(s_[i_])) + " " + std::string(context));
}

std::unexpected<Error> Reader::eof() {
  error_ = Error(std::make_shared<SyntaxError>("unexpected end of JSON input", std::nullopt));
  return broken();
}

bool Reader::grow() {
  if (arrival_ == nullptr) return false;
  const char* end = arrival_->more(s_.data() + s_.size());
  if (end == s_.data() + s_.size()) return false;
  s_ = std::string_view(s_.data(), static_cast<size_t>(end - s_.data()));
  return true;
}

void Reader::skip_space_run() {
  do {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  } while (i_ == s_.size() && grow());
}

Result<Token> Reader::peek() {
  if (error_) return broken();
  skip_space();
  if (at_end()) return eof();
  switch (s_[i_]) {
    case '{':
      return Token::Object;
    case '[':
      return Token::Array;
    case '"':
      return Token::String;
    case 't':
    case 'f':
      return Token::Bool;
    case 'n':
      return Token::Null;
    default:
      if (s_[i_] == '-' || is_json_digit(s_[i_])) return Token::Number;
      return bad("looking for beginning of value");
  }
}

// Reading a value of one kind where another comes is the caller's mistake:
// it asks `peek` first.
Status Reader::wrong_kind(Token want) {
  if (begins(want)) return {};
  VL_TRY_ASSIGN(const Token got, peek());
  if (got == want) return {};
  return fail("JSON reader: " + std::string(kind_name(got)) + " read as " + std::string(kind_name(want)));
}

// Whether a value of kind `want` begins at once, with no white space
// before it: what `peek` would tell, found without it.
bool Reader::begins(Token want) const {
  if (error_ || i_ >= s_.size()) return false;
  const char c = s_[i_];
  switch (want) {
    case Token::String:
      return c == '"';
    case Token::Object:
      return c == '{';
    case Token::Array:
      return c == '[';
    case Token::Null:
      return c == 'n';
    case Token::Bool:
      return c == 't' || c == 'f';
    case Token::Number:
      return c == '-' || is_json_digit(c);
  }
  return false;
}

void Reader::value_read() { due_ = open_.empty() ? Due::Done : Due::AfterValue; }

Status Reader::null() {
  VL_TRY(wrong_kind(Token::Null));
  VL_TRY(literal("null"));
  value_read();
  return {};
}

Result<bool> Reader::boolean() {
  VL_TRY(wrong_kind(Token::Bool));
  const bool yes = s_[i_] == 't';
  VL_TRY(literal(yes ? "true" : "false"));
  value_read();
  return yes;
}

Result<std::string_view> Reader::number() {
  VL_TRY(wrong_kind(Token::Number));
  const size_t start = i_;
  VL_TRY(number_literal());
  value_read();
  return s_.substr(start, i_ - start);
}

Result<std::string_view> Reader::string() {
  VL_TRY(wrong_kind(Token::String));
  VL_TRY_ASSIGN(const std::string_view content, string_literal(&scratch_));
  value_read();
  return content;
}

Status Reader::string_into(std::string& out) {
  VL_TRY(wrong_kind(Token::String));
  VL_TRY_ASSIGN(const std::string_view content, string_literal(&out));
  if (content.data() != out.data()) out.assign(content);
  value_read();
  return {};
}

Status Reader::open(char bracket) {
  VL_TRY(wrong_kind(bracket == '{' ? Token::Object : Token::Array));
  if (open_.size() >= max_depth_) return fault("exceeded max depth");
  ++i_;
  open_.push_back(bracket == '{');
  due_ = bracket == '{' ? Due::FirstMember : Due::FirstElement;
  return {};
}

Status Reader::begin_object() { return open('{'); }
Status Reader::begin_array() { return open('['); }

Status Reader::read_key(std::string* out, bool own) {
  if (s_[i_] != '"') return bad("looking for beginning of object key string");
  VL_TRY_ASSIGN(const std::string_view key, string_literal(out));
  key_ = key;
  if (own && out != nullptr && key.data() != out->data()) out->assign(key);
  skip_space();
  if (at_end()) return eof();
  if (s_[i_] != ':') return bad("after object key");
  ++i_;
  due_ = Due::Value;
  return {};
}

// The next member's key is `key_`; it goes to `out` when given and `own`,
// else only when it needed decoding (the text does not move, so a plain key
// is a view of it, not a copy).
Result<bool> Reader::next_member_key(std::string* out, bool own) {
  if (error_) return broken();
  skip_space();
  if (at_end()) return eof();
  if (due_ == Due::AfterValue) {
    if (s_[i_] == ',') {
      ++i_;
      skip_space();
      if (at_end()) return eof();
      VL_TRY(read_key(out, own));
      return true;
    }
    if (s_[i_] != '}') return bad("after object key:value pair");
  } else if (s_[i_] != '}') {
    VL_TRY(read_key(out, own));
    return true;
  }
  ++i_;
  open_.pop_back();
  value_read();
  return false;
}

Result<bool> Reader::next_member(std::string_view& key) {
  VL_TRY_ASSIGN(const bool more, next_member_key(&scratch_, false));
  key = key_;
  return more;
}

Result<bool> Reader::next_element() {
  if (error_) return broken();
  skip_space();
  if (at_end()) return eof();
  if (due_ == Due::AfterValue) {
    if (s_[i_] == ',') {
      ++i_;
      due_ = Due::Value;
      return true;
    }
    if (s_[i_] != ']') return bad("after array element");
  } else if (s_[i_] != ']') {
    due_ = Due::Value;
    return true;
  }
  ++i_;
  open_.pop_back();
  value_read();
  return false;
}

Status Reader::skip_scalar() {
  VL_TRY_ASSIGN(const Token t, peek());
  switch (t) {
    case Token::String:
      VL_TRY(string_literal(nullptr));
      break;
    case Token::Number:
      VL_TRY(number_literal());
      break;
    case Token::Bool:
      VL_TRY(literal(s_[i_] == 't' ? "true" : "false"));
      break;
    default:
      VL_TRY(literal("null"));
  }
  value_read();
  return {};
}

Status Reader::skip() {
  const size_t base = open_.size();
  for (;;) {
    VL_TRY_ASSIGN(const Token t, peek());
    if (t == Token::Object || t == Token::Array) {
      VL_TRY(open(t == Token::Object ? '{' : '['));
    } else {
      VL_TRY(skip_scalar());
      if (open_.size() == base) return {};
    }
    // Close every container that ends here, up to the next value due.
    for (;;) {
      bool more = false;
      if (open_.back()) {
        VL_TRY_ASSIGN(more, next_member_key(nullptr));
      } else {
        VL_TRY_ASSIGN(more, next_element());
      }
      if (more) break;
      if (open_.size() == base) return {};
    }
  }
}

Result<std::string_view> Reader::raw() {
  if (error_) return broken();
  skip_space();
  const size_t start = i_;
  VL_TRY(skip());
  return s_.substr(start, i_ - start);
}

Result<Value> Reader::value() {
  const size_t base = open_.size();
  OpenContainers built;
  for (;;) {
    VL_TRY_ASSIGN(const Token t, peek());
    Value v;
    switch (t) {
      case Token::Object:
      case Token::Array:
        VL_TRY(open(t == Token::Object ? '{' : '['));
        built.open(t == Token::Object);
        break;
      case Token::String: {
        VL_TRY_ASSIGN(const std::string_view s, string());
        v = Value::string(s);
        break;
      }
      case Token::Number: {
        VL_TRY_ASSIGN(const std::string_view n, number());
        v = Value::number(n);
        break;
      }
      case Token::Bool: {
        VL_TRY_ASSIGN(const bool b, boolean());
        v = Value::boolean(b);
        break;
      }
      case Token::Null:
        VL_TRY(null());
        break;
    }
    if (t != Token::Object && t != Token::Array) {
      if (open_.size() == base) return v;
      built.add(std::move(v));
    }
    // Close every container that ends here, up to the next value due.
    for (;;) {
      bool more = false;
      if (open_.back()) {
        VL_TRY_ASSIGN(more, next_member_key(&built.key()));
      } else {
        VL_TRY_ASSIGN(more, next_element());
      }
      if (more) break;
      Value done = built.close();
      if (open_.size() == base) return done;
      built.add(std::move(done));
    }
  }
}

Status Reader::finish() {
  if (error_) return broken();
  if (due_ == Due::Value) VL_TRY(skip());
  while (!open_.empty()) {
    bool more = false;
    if (open_.back()) {
      VL_TRY_ASSIGN(more, next_member_key(nullptr));
    } else {
      VL_TRY_ASSIGN(more, next_element());
    }
    if (more) VL_TRY(skip());
  }
  return {};
}

Status Reader::expect_end() {
  if (error_) return broken();
  skip_space();
  if (!at_end()) return bad("after top-level value");
  return {};
}

Status Reader::literal(std::string_view word) {
  for (size_t k = 0; k < word.size(); ++k, ++i_) {
    if (at_end()) return eof();
    if (s_[i_] != word[k]) {
      return bad("in literal " + std::string(word) + " (expecting " + quote_char(static_cast<unsigned char>(word[k])) +
                 ")");
    }
  }
  return {};
}

Status Reader::number_literal() {
  if (s_[i_] == '-') {
    ++i_;
    if (at_end()) return eof();
    if (!is_json_digit(s_[i_])) return bad("in numeric literal");
  }
  if (s_[i_++] != '0') {
    while (!at_end() && is_json_digit(s_[i_])) ++i_;
  }
  if (!at_end() && s_[i_] == '.') {
    ++i_;
    if (at_end()) return eof();
    if (!is_json_digit(s_[i_])) return bad("after decimal point in numeric literal");
    while (!at_end() && is_json_digit(s_[i_])) ++i_;
  }
  if (!at_end() && (s_[i_] == 'e' || s_[i_] == 'E')) {
    ++i_;
    if (!at_end() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    if (at_end()) return eof();
    if (!is_json_digit(s_[i_])) return bad("in exponent of numeric literal");
    while (!at_end() && is_json_digit(s_[i_])) ++i_;
  }
  return {};
}

// Most strings need no decoding: their content is handed on where it
// stands. The first escape or invalid byte sends the rest to `out`
// (nothing is built without one, the string only checked).
Result<std::string_view> Reader::string_literal(std::string* out) {
  const size_t start = ++i_;  // past the opening quote
  for (;;) {
    i_ = plain_run_end(s_, i_);
    if (at_end()) return eof();
    const auto c = static_cast<unsigned char>(s_[i_]);
    if (kPlainByte[c]) continue;  // more text came
    if (c == '"') {
      ++i_;
      return s_.substr(start, i_ - 1 - start);
    }
    if (c < 0x80) break;  // a backslash, or a control character that fails below
    const text::CodePoint cp = text::decode_utf8(s_, i_);
    if (!cp.valid) break;
    i_ += cp.length;
  }
  if (out != nullptr) {
    // Decoding seldom lengthens a text: room for it as it stands, made
    // once, so a long text is not copied again and again as it grows.
    const size_t close = closing_quote(i_);
    out->clear();
    out->reserve((close == std::string_view::npos ? s_.size() : close) - start);
    out->append(s_.substr(start, i_ - start));
  }
  size_t run = i_;
  auto flush = [&] {
    if (out != nullptr) out->append(s_.data() + run, i_ - run);
  };
  for (;;) {
    if (at_end()) return eof();
    const auto c = static_cast<unsigned char>(s_[i_]);
    if (c == '"') {
      flush();
      ++i_;
      return out != nullptr ? std::string_view(*out) : std::string_view();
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
      } else {
        // Each byte of invalid UTF-8 reads as U+FFFD.
        flush();
        if (out != nullptr) text::append_utf8(*out, 0xFFFD);
        run = ++i_;
      }
    }
  }
}

// Where the string whose content goes on at `from` closes, or npos when
// the text ends first; only quotes and backslashes are looked at.
size_t Reader::closing_quote(size_t from) {
  for (size_t q = from;;) {
    while (q < s_.size() && s_[q] != '"' && s_[q] != '\\') ++q;
    if (q >= s_.size()) {
      if (!grow()) return std::string_view::npos;
      continue;
    }
    if (s_[q] == '"') return q;
    q += 2;  // the escaped character cannot close the string
  }
}

Status Reader::escape(std::string* out) {
  ++i_;  // backslash
  if (at_end()) return eof();
  char plain = 0;
  switch (s_[i_]) {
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
  if (code >= 0xD800 && code <= 0xDBFF && has(2) && s_.substr(i_, 2) == "\\u") {
    // A high surrogate pairs with a directly following low surrogate escape.
    const size_t save = i_;
    i_ += 2;
    VL_TRY_ASSIGN(const unsigned low, hex4());
    if (low >= 0xDC00 && low <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else {
      i_ = save;  // read the next escape on its own
    }
  }
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;  // a lone surrogate
  if (out != nullptr) text::append_utf8(*out, code);
  return {};
}

Result<unsigned> Reader::hex4() {
  unsigned v = 0;
  for (int k = 0; k < 4; ++k, ++i_) {
    if (at_end()) return eof();
    const int h = text::hex_digit_value(s_[i_]);
    if (h < 0) return bad("in \\u hexadecimal character escape");
    v = v * 16 + static_cast<unsigned>(h);
  }
  return v;
}

Result<Value> parse(std::string_view text) {
  Reader in(text);
  VL_TRY_ASSIGN(Value v, in.value());
  VL_TRY(in.expect_end());
  return v;
}

Error with_position(const Error& err, std::string_view text) {
  const auto* syntax = err.as<SyntaxError>();
  if (syntax == nullptr || !syntax->offset()) return err;
  const text::TextPosition at = text::position_of(text, *syntax->offset());
  return wrap_error(syntax->text() + " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column),
                    err);
}

}  // namespace vl::json
