/*
 * Renders texts for messages in double, single or back quotes. Double quoting decodes one
 * character at a time and sends ASCII and non-ASCII characters to separate helpers, which choose
 * between the character itself and an escape. Single quoting uses the same helpers for one byte.
 * Word lists prefer back quotes, which allow no escapes, and fall back to double quotes for a word
 * that cannot stand unchanged.
 */
#include "platform/text/quote.hpp"

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace vl::text {
namespace {

// Non-ASCII characters shown as escapes: C1 controls, spaces other than the
// ASCII one, line and paragraph separators, format characters, private use
// and non-characters.
bool is_printable(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r != 0x7F;
  // ASCII has already returned, so the first test covers 0x80 to 0xA0: the C1 controls and the
  // no-break space.
  if (r <= 0xA0 || r == 0xAD || r == 0x061C || r == 0x1680 || r == 0x180E) return false;
  if (r >= 0x0600 && r <= 0x0605) return false;
  if (r >= 0x2000 && r <= 0x200F) return false;
  if (r >= 0x2028 && r <= 0x202F) return false;
  if (r >= 0x205F && r <= 0x206F) return false;
  if (r == 0x3000 || r == 0xFEFF) return false;
  if (r >= 0xE000 && r <= 0xF8FF) return false;
  if (r >= 0xFFF9 && r <= 0xFFFB) return false;
  // The mask ignores the plane and the lowest bit, so the last two code points of each plane
  // match: 0x1FFFE and 0x1FFFF both leave 0xFFFE.
  if ((r & 0xFFFE) == 0xFFFE) return false;
  return r < 0xF0000;
}

void append_ascii_escape(std::string& out, unsigned char c, char quote_char) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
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
    case '\v':
      out += "\\v";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  // Only the quote in use is escaped: an apostrophe stays bare between double quotes, and a double
  // quote between single ones.
  if (c == static_cast<unsigned char>(quote_char)) {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == 0x7F) {
    out += fmt::format("\\x{:02x}", c);
  } else {
    out += static_cast<char>(c);
  }
}

void append_rune(std::string& out, std::string_view bytes, char32_t r) {
  if (is_printable(r)) {
    out.append(bytes);
  } else if (r < 0x10000) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(r));
  } else {
    out += fmt::format("\\U{:08x}", static_cast<unsigned>(r));
  }
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    const CodePoint d = decode_utf8(s, 0);
    // Validity is tested first because an invalid sequence has value 0 and would otherwise be
    // written as a NUL. Its length is 1, so a cut-off E2 82 comes out as \xe2\x82, byte by byte.
    if (!d.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[0]));
    } else if (d.value < 0x80) {
      append_ascii_escape(out, static_cast<unsigned char>(d.value), '"');
    } else {
      append_rune(out, s.substr(0, d.length), d.value);
    }
    s.remove_prefix(d.length);
  }
  out += '"';
  return out;
}

std::string quote_char(unsigned char c) {
  std::string out = "'";
  if (c < 0x80) {
    append_ascii_escape(out, c, '\'');
  } else {
    // A lone byte stands for the character with that code.
    std::string utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    append_rune(out, utf8, c);
  }
  out += '\'';
  return out;
}

bool can_backquote(std::string_view s) {
  while (!s.empty()) {
    const CodePoint d = decode_utf8(s, 0);
    if (!d.valid || d.value == 0xFEFF || d.value == '`' || d.value == 0x7F) return false;
    if (d.value < 0x20 && d.value != '\t') return false;
    s.remove_prefix(d.length);
  }
  return true;
}

std::string backquote_list(const std::vector<std::string>& words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += can_backquote(words[i]) ? "`" + words[i] + "`" : quote(words[i]);
  }
  out += ']';
  return out;
}

}  // namespace vl::text
