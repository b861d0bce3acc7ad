#include "platform/json/answer.hpp"

#include <string>

#include "platform/json/parse.hpp"
#include "platform/json/spelling.hpp"

namespace vl::json {
namespace {

Error simdjson_error(simdjson::error_code code) {
  switch (code) {
    case simdjson::EMPTY:
      return make_error("unexpected end of JSON input");
    case simdjson::DEPTH_ERROR:
      return make_error("exceeded max depth");
    case simdjson::UTF8_ERROR:
      return make_error("invalid UTF-8 in string literal");
    default:
      return make_error(std::string("invalid JSON: ") + simdjson::error_message(code));
  }
}

// The first value of `text` alone, made readable: integers beyond 64 bits
// become fractions (read as floating point, as other decoders take them);
// numbers beyond the double range become strings holding their text, so
// only a member that needs the number fails on it; unpaired surrogate
// escapes and each byte of invalid UTF-8 in a string become U+FFFD, as
// other decoders read them, so one bad byte fails no answer.
std::string first_value_text(std::string_view text, const FirstValue& first) {
  std::string out;
  out.reserve(first.end + 2 * first.rewrites.size());
  size_t from = 0;
  for (const Rewrite& r : first.rewrites) {
    out.append(text.substr(from, r.start - from));
    std::string_view part = text.substr(r.start, r.end - r.start);
    switch (r.kind) {
      case Rewrite::Kind::IntegerAsFraction:
        out.append(part).append(".0");
        break;
      case Rewrite::Kind::NumberAsString:
        out.append("\"").append(part).append("\"");
        break;
      case Rewrite::Kind::LoneSurrogate:
      case Rewrite::Kind::InvalidByte:
        out.append("\\ufffd");
        break;
    }
    from = r.end;
  }
  out.append(text.substr(from, first.end - from));
  return out;
}

// A text the parser refused at first: a fault, or one of the forms above
// that are rewritten and parsed again.
Result<simdjson::dom::element> parse_refused(simdjson::dom::parser& parser, std::string_view text,
                                             simdjson::error_code code) {
  simdjson::dom::element root;
  if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY) return fail(simdjson_error(code));
  // Refused: data after the first value, an integer beyond 64 bits, or a
  // real fault. Our own checker tells which, with a clear text. (The
  // parser copies its input, so the rewritten text may go away after.)
  VL_TRY_ASSIGN(const FirstValue first, check_first_value(text));
  std::string alone = first_value_text(text, first);
  code = parser.parse(alone.data(), alone.size(), true).get(root);
  if (code != simdjson::SUCCESS) return fail(simdjson_error(code));
  note_escaped_numbers(parser, root, alone);
  return root;
}

// Parses `text`, copying it first unless the caller says the parser's
// padding follows it.
Result<simdjson::dom::element> parse_first(simdjson::dom::parser& parser, std::string_view text, bool padded) {
  simdjson::dom::element root;
  auto code = parser.parse(text.data(), text.size(), !padded).get(root);
  if (code != simdjson::SUCCESS) return parse_refused(parser, text, code);
  note_escaped_numbers(parser, root, text);
  return root;
}

}  // namespace

Result<simdjson::dom::element> parse_answer(simdjson::dom::parser& parser, std::string_view text) {
  return parse_first(parser, text, false);
}

Result<simdjson::dom::element> parse_answer_within(simdjson::dom::parser& parser, std::string_view text) {
  return parse_first(parser, text, true);
}

Result<simdjson::dom::element> parse_answer_in_place(simdjson::dom::parser& parser, std::string& buffer) {
  buffer.reserve(buffer.size() + simdjson::SIMDJSON_PADDING);
  return parse_first(parser, buffer, true);
}

}  // namespace vl::json
