#include "platform/json/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/utf8.hpp"

namespace vl::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes below 0x80 that must be escaped.
constexpr std::array<bool, 128> make_ascii_escapes() {
  std::array<bool, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = t['\\'] = t['<'] = t['>'] = t['&'] = true;
  return t;
}
constexpr auto kAsciiEscapes = make_ascii_escapes();

void append_u_escape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

void append_ascii_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    default:
      append_u_escape(out, c);
      return;
  }
}

// Index of the first byte at or after `i` that needs a closer look (an
// escape or a byte of a multi-byte sequence). Most text in answers is plain
// ASCII: it is checked sixteen bytes at a time, then eight, then one.
size_t skip_plain_ascii(std::string_view s, size_t i) {
#if defined(__SSE2__)
  // '<' and '>' differ in one bit, as do '"' and '&': setting it folds
  // each pair into one compare.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i bit1 = _mm_set1_epi8(0x02);
  const __m128i bit2 = _mm_set1_epi8(0x04);
  const __m128i angles = _mm_set1_epi8('>');
  const __m128i quote_amp = _mm_set1_epi8('&');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (i + 16 <= s.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    // A signed compare below 0x20 also catches bytes of 0x80 and above.
    __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_or_si128(v, bit1), angles));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_or_si128(v, bit2), quote_amp));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  auto has_zero_byte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  auto has_byte = [&](uint64_t v, unsigned char b) { return has_zero_byte(v ^ (kOnes * b)); };
  while (i + 8 <= s.size()) {
    uint64_t v;
    std::memcpy(&v, s.data() + i, 8);
    // Bytes below 0x20 (bytes of 0x80 and above are caught by their high bit).
    uint64_t control = (v - kOnes * 0x20) & ~v & kHigh;
    uint64_t special = has_byte(v, '"') | has_byte(v, '\\') | has_byte(v, '<') | has_byte(v, '>') | has_byte(v, '&');
    if (((v & kHigh) | control | special) != 0) break;
    i += 8;
  }
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 || kAsciiEscapes[c]) break;
    ++i;
  }
  return i;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  size_t run_start = 0;
  size_t i = 0;
  auto flush_run = [&] { out.append(s.data() + run_start, i - run_start); };
  while (i < s.size()) {
    i = skip_plain_ascii(s, i);
    if (i == s.size()) break;
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {  // an ASCII byte that must be escaped
      flush_run();
      append_ascii_escape(out, c);
      run_start = ++i;
      continue;
    }
    const text::CodePoint cp = text::decode_utf8(s, i);
    if (cp.valid && cp.value != 0x2028 && cp.value != 0x2029) {
      i += cp.length;
      continue;
    }
    flush_run();
    if (!cp.valid) {
      out += "\\ufffd";
      ++i;
    } else {
      append_u_escape(out, cp.value);
      i += cp.length;
    }
    run_start = i;
  }
  flush_run();
  out += '"';
}

namespace {

// Copies `n` bytes, at least `W` and at most twice that, as two moves of
// `W` bytes that overlap in the middle.
template <size_t W>
void move_overlapping(char* q, const char* s, size_t n) {
  char head[W];
  char tail[W];
  std::memcpy(head, s, W);
  std::memcpy(tail, s + n - W, W);
  std::memcpy(q, head, W);
  std::memcpy(q + n - W, tail, W);
}

// Copies `from` to `q` and returns the end of the copy. Keys and most
// values are short, and a call to copy a dozen bytes costs more than the
// copy: up to 32 bytes are moved in place.
char* put_bytes(char* q, std::string_view from) {
  const char* s = from.data();
  const size_t n = from.size();
  if (n >= 16) {
    if (n <= 32) {
      move_overlapping<16>(q, s, n);
    } else {
      std::memcpy(q, s, n);
    }
  } else if (n >= 8) {
    move_overlapping<8>(q, s, n);
  } else if (n >= 4) {
    move_overlapping<4>(q, s, n);
  } else {
    for (size_t i = 0; i < n; ++i) q[i] = s[i];  // an empty view may have no data
  }
  return q + n;
}

// The colon after a key, and the space after it when indenting: written
// byte by byte, as a copy of two bytes or less costs a call.
char* put_colon(char* q, bool spaced) {
  *q++ = ':';
  if (spaced) *q++ = ' ';
  return q;
}

}  // namespace

// The separator before a key or a value: a comma after the first member or
// element, then, when indenting, a new line and the indentation of `level`.
struct Writer::Separator {
  bool comma = false;
  bool newline = false;
  size_t width = 0;

  // Room the separator may touch: indentation is written eight spaces at a
  // time, up to seven bytes past its end, which the next bytes overwrite.
  // The first 32 are written at once, whatever the width, which spares
  // the usual depths a loop.
  [[nodiscard]] size_t size() const { return 2 + std::max<size_t>(width + 8, 32); }
  char* put(char* q) const {
    if (comma) *q++ = ',';
    if (newline) {
      *q++ = '\n';
      constexpr uint64_t kSpaces = 0x2020202020202020ULL;
      for (size_t k = 0; k < 32; k += 8) std::memcpy(q + k, &kSpaces, 8);
      for (size_t k = 32; k < width; k += 8) std::memcpy(q + k, &kSpaces, 8);
      q += width;
    }
    return q;
  }
};

// Each token is written with its separator in one step: the output grows
// by one bounds check per token rather than one per piece.
template <class Fill>
void Writer::emit(const Separator& sep, size_t max, Fill fill) {
  size_t old = out_.size();
  out_.resize_and_overwrite(old + sep.size() + max, [&](char* p, size_t) {
    char* q = fill(sep.put(p + old));
    return static_cast<size_t>(q - p);
  });
  if (out_.size() >= drain_limit_) {
    drain_(drain_context_, out_);
  }
}

Writer::Separator Writer::line_at(size_t level) const {
  Separator sep;
  if (indent_ > 0) {
    sep.newline = true;
    sep.width = level * static_cast<size_t>(indent_);
  }
  return sep;
}

Writer::Separator Writer::next_slot() {
  if (counts_.empty()) return {};
  Separator sep = line_at(counts_.size());
  sep.comma = counts_.back()++ > 0;
  return sep;
}

Writer::Separator Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return {};
  }
  return next_slot();
}

void Writer::literal(std::string_view text) {
  emit(before_value(), text.size(), [&](char* q) { return put_bytes(q, text); });
}

void Writer::open(char bracket) {
  emit(before_value(), 1, [&](char* q) {
    *q = bracket;
    return q + 1;
  });
  counts_.push_back(0);
}

void Writer::begin_object() { open('{'); }
void Writer::begin_array() { open('['); }

void Writer::continue_array(size_t written) { counts_.push_back(written); }

void Writer::close(char bracket) {
  size_t written = counts_.back();
  counts_.pop_back();
  Separator sep = written > 0 ? line_at(counts_.size()) : Separator{};
  emit(sep, 1, [&](char* q) {
    *q = bracket;
    return q + 1;
  });
}

void Writer::end_object() { close('}'); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
  std::string quoted;
  append_quoted(quoted, k);
  quoted_key(quoted);
}

void Writer::quoted_key(std::string_view quoted) {
  quoted_member(quoted, "");
  after_key_ = true;
}

void Writer::quoted_member(std::string_view quoted_key, std::string_view value_text) {
  const bool spaced = indent_ > 0;
  emit(next_slot(), quoted_key.size() + 2 + value_text.size(),
       [&](char* q) { return put_bytes(put_colon(put_bytes(q, quoted_key), spaced), value_text); });
}

void Writer::string(std::string_view s) {
  if (skip_plain_ascii(s, 0) == s.size()) {
    plain_string(s);
    return;
  }
  emit(before_value(), 0, [](char* q) { return q; });
  append_quoted(out_, s);
}

void Writer::plain_string(std::string_view s) {
  emit(before_value(), s.size() + 2, [&](char* q) {
    *q++ = '"';
    q = put_bytes(q, s);
    *q++ = '"';
    return q;
  });
}

void Writer::number_text(std::string_view text) { literal(text); }

void Writer::quoted_string(std::string_view quoted) { literal(quoted); }

void Writer::int64(int64_t n) {
  emit(before_value(), 20, [&](char* q) { return std::to_chars(q, q + 20, n).ptr; });
}

void Writer::boolean(bool b) { literal(b ? "true" : "false"); }

void Writer::null() { literal("null"); }

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      null();
      return;
    case Value::Kind::Bool:
      boolean(v.as_bool());
      return;
    case Value::Kind::Number:
      number_text(v.number_text());
      return;
    case Value::Kind::Raw:
      number_text(v.raw_text());
      return;
    case Value::Kind::String:
      string(v.as_string());
      return;
    case Value::Kind::Array:
      begin_array();
      for (const auto& item : v.as_array()) value(item);
      end_array();
      return;
    case Value::Kind::Object:
      begin_object();
      for (const auto& [k, member] : v.as_object()) {
        key(k);
        value(member);
      }
      end_object();
      return;
  }
}

std::string encode(const Value& v) { return encode_indented(v, 0); }

std::string encode_indented(const Value& v, int indent) {
  std::string out;
  Writer w(out, indent);
  w.value(v);
  return out;
}

namespace {

// Shortest round-trip digits and decimal exponent: d = 0.DIGITS * 10^(exp+1)
// written as D.IGITS e exp.
struct Decimal {
  std::string digits;
  int exp = 0;
};

Decimal shortest(double a) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  Decimal d;
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  d.exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  return d;
}

std::string exponent_form(const Decimal& d) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += d.exp < 0 ? "e-" : "e+";
  int e = std::abs(d.exp);
  // Two exponent digits for positive exponents, as few as needed for negative ones.
  if (e < 10 && d.exp > 0) out += '0';
  out += std::to_string(e);
  return out;
}

std::string plain_form(const Decimal& d) {
  const int n = static_cast<int>(d.digits.size());
  const int point = d.exp + 1;  // digits before the decimal point
  if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + d.digits;
  if (point >= n) return d.digits + std::string(static_cast<size_t>(point - n), '0');
  return d.digits.substr(0, static_cast<size_t>(point)) + "." + d.digits.substr(static_cast<size_t>(point));
}

}  // namespace

std::string format_double(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  std::string out = v < 0 ? "-" : "";
  double a = std::fabs(v);
  Decimal d = shortest(a);
  out += a < 1e-6 || a >= 1e21 ? exponent_form(d) : plain_form(d);
  return out;
}

}  // namespace vl::json
