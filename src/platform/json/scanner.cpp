#include "platform/json/scanner.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <simdjson.h>

#include "platform/json/writer.hpp"
#include "platform/text/utf8.hpp"

namespace vl::json {
namespace {

// The first of the characters `Cs` at or after `q`, or `end`. Sixteen
// bytes are looked at a time where the platform allows it.
template <char... Cs>
const char* find_any(const char* q, const char* end) {
#if defined(__SSE2__)
  while (end - q >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return q + __builtin_ctz(mask);
    q += 16;
  }
#endif
  while (q < end && ((*q != Cs) && ...)) ++q;
  return q;
}

// Whether `s` holds a raw control character (below the space), which a
// string's content may not. Sixteen bytes are looked at a time where the
// platform allows it: a log of tens of megabytes is one string.
bool has_control_character(std::string_view s) {
  const char* q = s.data();
  const char* end = q + s.size();
#if defined(__SSE2__)
  // With the top bit flipped, the bytes below the space are those that
  // compare, as signed bytes, below the space's flipped self.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i space = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
  while (end - q >= 16) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), flip);
    if (_mm_movemask_epi8(_mm_cmplt_epi8(v, space)) != 0) return true;
    q += 16;
  }
#endif
  for (; q < end; ++q) {
    if (static_cast<unsigned char>(*q) < 0x20) return true;
  }
  return false;
}

// The closing quote of a string whose content goes on at `q`, or null
// when the text ends first; `q` is then where the search may go on.
const char* closing_quote(const char*& q, const char* end) {
  for (;;) {
    q = find_any<'"', '\\'>(q, end);
    if (q == end) return nullptr;
    if (*q == '"') return q;
    if (end - q < 2) return nullptr;
    q += 2;  // the escaped character cannot close the string
  }
}

constexpr std::array<bool, 256> make_scalar_chars() {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  t['+'] = t['-'] = t['.'] = true;
  return t;
}
constexpr auto kScalarChars = make_scalar_chars();

bool hex4(std::string_view s, size_t at, char32_t& value) {
  if (s.size() < at + 4) return false;
  value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = s[i];
    char32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<char32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  return true;
}

// A \u escape at `at` (just past the "u"), with the low half that must
// follow a high surrogate; `at` is moved past it all.
bool unicode_escape(std::string_view s, size_t& at, char32_t& cp) {
  if (!hex4(s, at, cp)) return false;
  at += 4;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
  if (cp < 0xD800 || cp > 0xDBFF) return true;
  char32_t low = 0;
  if (s.substr(at, 2) != "\\u" || !hex4(s, at + 2, low) || low < 0xDC00 || low > 0xDFFF) return false;
  at += 6;
  cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  return true;
}

bool unescape(std::string_view s, std::string& out) {
  out.clear();
  size_t i = 0;
  for (size_t slash = s.find('\\'); slash != std::string_view::npos; slash = s.find('\\', i)) {
    out.append(s.substr(i, slash - i));
    if (slash + 1 >= s.size()) return false;
    i = slash + 2;
    switch (s[slash + 1]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t cp = 0;
        if (!unicode_escape(s, i, cp)) return false;
        text::append_utf8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
  out.append(s.substr(i));
  return true;
}

// The characters of 64 bytes of text that matter when passing over a
// value, one bit per byte.
struct Block {
  uint64_t quote = 0;
  uint64_t backslash = 0;
  uint64_t open = 0;   // { and [
  uint64_t close = 0;  // } and ]
};

#if defined(__SSE2__)
uint64_t bits16(__m128i hit) { return static_cast<uint16_t>(_mm_movemask_epi8(hit)); }

Block classify(const char* p) {
  // The brackets of a kind differ in one bit: setting it folds them together.
  const __m128i fold = _mm_set1_epi8(0x20);
  Block b;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i folded = _mm_or_si128(v, fold);
    b.quote |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))) << (16 * k);
    b.backslash |= bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))) << (16 * k);
    b.open |= bits16(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{'))) << (16 * k);
    b.close |= bits16(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))) << (16 * k);
  }
  return b;
}
#else
Block classify(const char* p) {
  Block b;
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    switch (p[i]) {
      case '"':
        b.quote |= bit;
        break;
      case '\\':
        b.backslash |= bit;
        break;
      case '{':
      case '[':
        b.open |= bit;
        break;
      case '}':
      case ']':
        b.close |= bit;
        break;
      default:
        break;
    }
  }
  return b;
}
#endif

// Each bit set from a set bit of `x` up to the next one: the bytes from an
// opening quote up to its closing quote.
uint64_t prefix_xor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Set bits, counted without the processor's own instruction, which the
// portable build cannot assume.
int64_t count_bits(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int64_t>((x * 0x0101010101010101ULL) >> 56);
}

// Passing over an object or array, 64 bytes at a time: brackets are
// counted outside strings until the first one closes.
class ContainerSkip {
 public:
  // Just past the container that opens at the first `base` given, or null
  // when the text ends first. `base` moves past the blocks looked at. A
  // last block shorter than 64 bytes is looked at only when the text is
  // `whole`: padding it would lose an escape that the next bytes end.
  const char* run(const char*& base, const char* end, bool whole) {
    for (; base < end; base += 64) {
      const size_t left = static_cast<size_t>(end - base);
      const char* bytes = base;
      if (left < 64) {  // the last bytes, padded with blanks
        if (!whole) return nullptr;
        std::memset(tail_, ' ', sizeof tail_);
        std::memcpy(tail_, base, left);
        bytes = tail_;
      }
      const Block block = classify(bytes);
      const int at = block.backslash != 0 || escaped_ ? bytewise(bytes) : by_masks(block);
      if (at >= 0) return base + at + 1;
    }
    return nullptr;
  }

 private:
  // The index of the bracket that closes the container, or -1.
  int by_masks(const Block& b) {
    const uint64_t inside = prefix_xor(b.quote) ^ (in_string_ ? ~uint64_t{0} : 0);
    in_string_ = (inside >> 63) != 0;
    const uint64_t opens = b.open & ~inside;
    const uint64_t closes = b.close & ~inside;
    const int64_t closed = count_bits(closes);
    if (closes == 0 || depth_ > closed) {
      depth_ += count_bits(opens) - closed;
      return -1;
    }
    for (uint64_t bits = opens | closes; bits != 0; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      if ((opens >> i) & 1) {
        ++depth_;
      } else if (--depth_ == 0) {
        return i;
      }
    }
    return -1;
  }

  // The same, a byte at a time, for blocks with escapes.
  int bytewise(const char* bytes) {
    for (int i = 0; i < 64; ++i) {
      const char c = bytes[i];
      if (escaped_) {
        escaped_ = false;
      } else if (in_string_) {
        escaped_ = c == '\\';
        in_string_ = c != '"';
      } else if (c == '"') {
        in_string_ = true;
      } else if (c == '{' || c == '[') {
        ++depth_;
      } else if ((c == '}' || c == ']') && --depth_ == 0) {
        return i;
      }
    }
    return -1;
  }

  int64_t depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  char tail_[64];
};

size_t plain_length(const char* q, const char* end) {
  return plain_ascii_length(std::string_view(q, static_cast<size_t>(end - q)));
}

}  // namespace

void Scanner::skip_some_blanks() {
  for (;;) {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    if (p_ < end_ || !grow()) return;
  }
}

bool Scanner::grow_from_arrival() {
  const char* end = arrival_->more(end_);
  if (end == end_) return false;
  end_ = end;
  return true;
}

StringToken Scanner::string_token() {
  if (peek() != '"') return {};
  const char* start = p_;
  const char* q = p_ + 1;
  q += plain_length(q, end_);
  while (q == end_ && grow()) q += plain_length(q, end_);
  const bool plain = q < end_ && *q == '"';
  if (!plain) {
    const char* close = nullptr;
    while ((close = closing_quote(q, end_)) == nullptr) {
      if (!grow()) return {};
    }
    q = close;
  }
  p_ = q + 1;
  return StringToken{std::string_view(start, static_cast<size_t>(p_ - start)), plain};
}

std::string_view Scanner::scalar_token() {
  skip_blanks();
  const char* start = p_;
  do {
    while (p_ < end_ && kScalarChars[static_cast<unsigned char>(*p_)]) ++p_;
  } while (p_ == end_ && grow());
  return {start, static_cast<size_t>(p_ - start)};
}

bool Scanner::skip_value() {
  const char c = peek();
  if (c == '"') return !string_token().text.empty();
  if (c != '{' && c != '[') return !scalar_token().empty();
  ContainerSkip skip;
  const char* base = p_;
  bool whole = arrival_ == nullptr;
  for (;;) {
    if (const char* after = skip.run(base, end_, whole)) {
      p_ = after;
      return true;
    }
    if (whole) return false;
    whole = !grow();
  }
}

bool decode_string(const StringToken& token, std::string& scratch, std::string_view& content) {
  content = token.content();
  if (token.plain) return true;
  if (has_control_character(content)) return false;
  if (!simdjson::validate_utf8(content.data(), content.size())) return false;
  if (content.find('\\') == std::string_view::npos) return true;
  if (!unescape(content, scratch)) return false;
  content = scratch;
  return true;
}

}  // namespace vl::json
