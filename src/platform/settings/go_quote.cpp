/*
 * Renders a text in double quotes, working through it one decoded character at a time. go_quote
 * decodes at the current index and chooses between a byte escape, a backslash, the original bytes,
 * or append_escape for what is_printable refuses. The helpers keep no state; only the output and
 * the index carry over between steps.
 */
#include "platform/settings/go_quote.hpp"

#include <fmt/format.h>

#include "platform/settings/utf8.hpp"

namespace vl::settings {

namespace {

// Spaces other than U+0020, format characters, separators, private use and
// non-characters are not shown as they are.
bool is_printable(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp != 0x7F;
  if (cp <= 0xA0 || cp == 0xAD || cp == 0x1680 || cp == 0x3000 || cp == 0xFEFF) return false;
  if ((cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F)) return false;
  if ((cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xFFF9 && cp <= 0xFFFB) || cp >= 0xF0000) return false;
  // Refuses the last two code points of a plane: 0x1FFFE and 0x1FFFF both leave 0xFFFE under this
  // mask.
  return (cp & 0xFFFE) != 0xFFFE;
}

void append_escape(std::string& out, char32_t cp) {
  switch (cp) {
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
    default:
      break;
  }
  if (cp < 0x20 || cp == 0x7F) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
  } else if (cp < 0x10000) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
  } else {
    out += fmt::format("\\U{:08x}", static_cast<unsigned>(cp));
  }
}

}  // namespace

std::string go_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint cp = decode_utf8(text, i);
    if (!cp.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
    } else if (cp.value == '"' || cp.value == '\\') {
      out += '\\';
      out += static_cast<char>(cp.value);
    } else if (is_printable(cp.value)) {
      out.append(text.substr(i, cp.length));
    } else {
      append_escape(out, cp.value);
    }
    // The loop ends only if decode_utf8 reports a length above zero, for invalid input too.
    i += cp.length;
  }
  out += '"';
  return out;
}

}  // namespace vl::settings
