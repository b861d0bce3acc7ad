#pragma once
// Strict UTF-8 decoding and encoding shared by the readers, the writers and
// message quoting: no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vl::text {

// One decoded character. An invalid sequence gives valid == false and
// length 1, so a caller can step over the offending byte.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the character that starts at byte `at` of `text` (at < size).
// Overlong forms, surrogates and values above U+10FFFF are invalid.
CodePoint decode_utf8(std::string_view text, std::size_t at);

// Is the whole text well-formed UTF-8?
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 encoding of `cp` to `out`.
void append_utf8(std::string& out, char32_t cp);

// The text with control characters (line feeds included) and invalid bytes
// shown as \xNN and the bidirectional controls as \uNNNN, so a hostile file
// or service cannot put terminal control sequences, false lines or reversed
// text into an error message. For texts from outside, where they enter one.
std::string printable_text(std::string_view text);

// The same, but the line feeds and tabs at the byte offsets `kept`
// (ascending) stay as they are: the layout of a message of several lines of
// the program's own, such as the "Error:" line of a failed run. Any other
// line feed or tab is shown escaped like the rest; an offset where no line
// feed or tab stands keeps nothing.
std::string printable_text(std::string_view text, std::span<const std::size_t> kept);

// Is `cp` a control character (C0, DEL or C1)?
bool is_control(char32_t cp);

// Is `cp` one of the controls that change the direction of the text that
// follows (U+202A to U+202E, U+2066 to U+2069)?
bool is_bidi_control(char32_t cp);

}  // namespace vl::text
