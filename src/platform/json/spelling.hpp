#pragma once
// Source spellings of texts that read as numbers only once their escapes
// are decoded, such as "3\u0030". A parsed element gives only the decoded
// text, but a reader that takes a number from the raw text of a member must
// see such a text as it was written: escapes are not interpreted there.

#include <simdjson.h>

#include <string>
#include <string_view>

namespace vl::json {

// Notes, for the elements `parser` has just read from `text` under `root`,
// the spelling of every string whose escapes stand for digits or signs.
// Answers almost never hold one: then the text is only searched once.
// The notes last until the parser's next document.
void note_escaped_numbers(const simdjson::dom::parser& parser, simdjson::dom::element root, std::string_view text);

// The source spelling (quotes included) noted for the string element `e`,
// or none.
const std::string* escaped_number_spelling(simdjson::dom::element e);

}  // namespace vl::json
