#pragma once
// Reads answer documents with the simdjson DOM parser. The caller keeps one
// parser for the whole run so its buffers are reused from page to page.
// Only the first JSON value of a document counts; data after it is ignored.

#include <string>
#include <string_view>

#include <simdjson.h>

#include "platform/base/error.hpp"

namespace vl::json {

// Parses the first JSON value of `text` with `parser`; the element stays
// valid until the parser's next use. Errors: "unexpected end of JSON input"
// for empty or truncated input, "invalid character ..." for malformed input,
// "exceeded max depth" (beyond 1024 levels). Integers beyond 64 bits read
// as floating point; numbers beyond the double range read as strings
// holding their text; unpaired surrogate escapes and each byte of invalid
// UTF-8 in a string read as U+FFFD.
Result<simdjson::dom::element> parse_answer(simdjson::dom::parser& parser, std::string_view text);
// The same for a text that lies inside a larger one, with at least
// simdjson::SIMDJSON_PADDING readable bytes after it: parsed where it is.
Result<simdjson::dom::element> parse_answer_within(simdjson::dom::parser& parser, std::string_view text);
// The same for a buffer the caller keeps: its spare capacity is grown to
// the padding the parser reads past the end, so the text is parsed where it
// is instead of being copied first. The content is left unchanged.
Result<simdjson::dom::element> parse_answer_in_place(simdjson::dom::parser& parser, std::string& buffer);

}  // namespace vl::json
