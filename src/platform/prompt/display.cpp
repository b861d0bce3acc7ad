#include "platform/prompt/display.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace vl::prompt {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Marks drawn on top of the preceding character.
constexpr std::array<Range, 15> kCombining{{
    {0x0300, 0x036F},
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x0610, 0x061A},
    {0x064B, 0x065F},
    {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF},
    {0x302A, 0x302D},
    {0x3099, 0x309A},
    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
}};

// East Asian wide and full-width characters, and emoji, which take two columns.
constexpr std::array<Range, 16> kWide{{
    {0x1100, 0x115F},
    {0x231A, 0x231B},
    {0x2329, 0x232A},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF},
    {0x20000, 0x3FFFD},
}};

// Invisible characters that change how the rest is shown: bidirectional
// overrides, zero-width characters, line and paragraph separators.
constexpr std::array<Range, 6> kFormat{{
    {0x00AD, 0x00AD},
    {0x200B, 0x200F},
    {0x2028, 0x202E},
    {0x2060, 0x206F},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
}};

template <std::size_t N>
bool in(const std::array<Range, N>& ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c, [](char32_t v, const Range& r) { return v < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

int char_width(char32_t c) {
  if (in(kCombining, c)) return 0;
  return in(kWide, c) ? 2 : 1;
}

}  // namespace

Glyph draw_glyph(std::string_view text, std::size_t at, std::string* out) {
  const text::CodePoint cp = text::decode_utf8(text, at);
  if (!cp.valid || text::is_control(cp.value)) {
    // Every byte of the character as \xNN, four columns each.
    if (out != nullptr) {
      for (std::size_t k = 0; k < cp.length; ++k) {
        *out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at + k]));
      }
    }
    return {cp.length, static_cast<int>(4 * cp.length)};
  }
  if (in(kFormat, cp.value)) {
    std::string shown = fmt::format("\\u{:04x}", static_cast<unsigned>(cp.value));
    if (out != nullptr) *out += shown;
    return {cp.length, static_cast<int>(shown.size())};
  }
  if (out != nullptr) out->append(text.substr(at, cp.length));
  return {cp.length, char_width(cp.value)};
}

int draw_text(std::string& out, std::string_view text, int max_width) {
  int used = 0;
  std::string piece;
  for (std::size_t at = 0; at < text.size();) {
    piece.clear();
    const Glyph g = draw_glyph(text, at, &piece);
    if (used + g.width > max_width) break;
    out += piece;
    used += g.width;
    at += g.bytes;
  }
  return used;
}

int text_width(std::string_view text) {
  int width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Glyph g = draw_glyph(text, at);
    width += g.width;
    at += g.bytes;
  }
  return width;
}

std::size_t previous_char_length(std::string_view text, std::size_t at) {
  // Step back over at most three continuation bytes, then check that the
  // character found really ends at `at`.
  for (std::size_t len = 1; len <= 4 && len <= at; ++len) {
    const auto c = static_cast<unsigned char>(text[at - len]);
    if ((c & 0xC0) == 0x80) continue;
    const text::CodePoint cp = text::decode_utf8(text, at - len);
    return cp.valid && cp.length == len ? len : 1;
  }
  return 1;
}

}  // namespace vl::prompt
