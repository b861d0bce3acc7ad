#include "gqlapi/graphql_answer.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/text/fold.hpp"
#include "platform/text/utf8.hpp"

namespace vl::gqlapi {

std::string GraphQLError::text() const { return "graphql: " + text::printable_text(Message); }
namespace {

using json::Token;

vl::Error status_error(long status) {
  auto err = std::make_shared<GraphQLError>();
  err->Message = fmt::format("server returned a non-200 status code: {}", status);
  err->HttpCode = status;
  return vl::Error(err);
}

std::unexpected<vl::Error> type_error(Token what, std::string_view want) {
  return fail(make_error(fmt::format("json: cannot unmarshal {} into {}", json::kind_name(what), want)));
}

// A nullable string member of an error entry.
vl::Status read_text(json::Reader& in, std::string_view key, std::optional<std::string>& out) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) {
    out.reset();
    return in.null();
  }
  if (t != Token::String) return type_error(t, fmt::format("field \"{}\" of type string", key));
  if (!out) out.emplace();
  return in.string_into(*out);
}

vl::Status read_code(json::Reader& in, std::optional<int64_t>& out) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) {
    out.reset();
    return in.null();
  }
  auto wrong = [&] { return type_error(Token::Number, "field \"HttpCode\" of type int64"); };
  if (t != Token::Number) return type_error(t, "field \"HttpCode\" of type int64");
  VL_TRY_ASSIGN(const std::string_view text, in.number());
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return wrong();
  out = n;
  return {};
}

// One entry of "errors"; a JSON null leaves the entry empty. Members other
// than these are passed over.
vl::Status read_error(json::Reader& in, GraphQLError& out) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::Object) return type_error(t, "GraphQLError");
  VL_TRY(in.begin_object());
  std::string_view key;
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_member(key));
    if (!more) return {};
    if (text::equal_fold_ascii(key, "message")) {
      std::optional<std::string> message;
      VL_TRY(read_text(in, "message", message));
      if (message) out.Message = std::move(*message);  // a null message keeps the one before
    } else if (text::equal_fold_ascii(key, "errorType")) {
      VL_TRY(read_text(in, "errorType", out.ErrorType));
    } else if (text::equal_fold_ascii(key, "HttpCode")) {
      VL_TRY(read_code(in, out.HttpCode));
    } else {
      VL_TRY(in.skip());
    }
  }
}

// The "errors" list: only its first entry is kept, the others checked.
vl::Status read_errors(json::Reader& in, std::optional<GraphQLError>& first) {
  first.reset();
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::Array) return type_error(t, "field \"errors\" of type []GraphQLError");
  VL_TRY(in.begin_array());
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_element());
    if (!more) return {};
    GraphQLError entry;
    VL_TRY(read_error(in, entry));
    if (!first) first = std::move(entry);
  }
}

// The envelope, its members in any order; a key that comes twice is read
// twice ("data" into the same target, "errors" anew).
vl::Status read_envelope(json::Reader& in, const DataReader& data, std::optional<GraphQLError>& first) {
  VL_TRY_ASSIGN(const Token t, in.peek());
  if (t == Token::Null) return in.null();
  if (t != Token::Object) return type_error(t, "graphResponse");
  VL_TRY(in.begin_object());
  std::string_view key;
  for (;;) {
    VL_TRY_ASSIGN(const bool more, in.next_member(key));
    if (!more) return {};
    if (text::equal_fold_ascii(key, "data")) {
      VL_TRY_ASSIGN(const Token value, in.peek());
      VL_TRY(value == Token::Null ? in.null() : data(in));
    } else if (text::equal_fold_ascii(key, "errors")) {
      VL_TRY(read_errors(in, first));
    } else {
      VL_TRY(in.skip());
    }
  }
}

}  // namespace

vl::Status read_answer(long status, std::string_view body, const DataReader& data, json::Arrival* arrival) {
  json::Reader in(arrival == nullptr ? body : body.substr(0, 0), arrival, kAnswerDepth);
  std::optional<GraphQLError> first;
  vl::Status decoded = read_envelope(in, data, first);
  // After an early stop, a fault later in the answer still wins.
  if (auto rest = in.finish(); !rest) decoded = rest;
  if (!decoded) {
    if (status != 200) return fail(status_error(status));
    return fail(with_prefix("decoding response", decoded.error()));
  }
  if (first) return fail(vl::Error(std::make_shared<GraphQLError>(std::move(*first))));
  if (status != 200) return fail(status_error(status));
  return {};
}

}  // namespace vl::gqlapi
