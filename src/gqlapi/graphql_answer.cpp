/*
 * Reads a GraphQL answer in one of two ways. Decoding parses the whole body, passes "data" to the
 * target, lists the "errors" and then settles which failure to report. Streaming scans the text
 * and accepts just an object whose sole member is "data", handing its value to the streamer. When
 * streaming declines, the streamer is told to drop what it took, and the caller can decode the
 * body instead.
 */
#include "gqlapi/graphql_answer.hpp"

#include <optional>

#include <fmt/format.h>

#include "platform/json/answer.hpp"
#include "platform/json/type_error.hpp"
#include "platform/text/fold.hpp"
#include "platform/text/utf8.hpp"

namespace vl::gqlapi {

std::string GraphQLError::text() const { return "graphql: " + text::printable_text(Message); }
namespace {

vl::Error status_error(long status) {
  auto err = std::make_shared<GraphQLError>();
  err->Message = fmt::format("server returned a non-200 status code: {}", status);
  err->HttpCode = status;
  return vl::Error(err);
}

vl::Error type_error(std::string_view what, std::string_view want) {
  return make_error(fmt::format("json: cannot unmarshal {} into {}", what, want));
}

// Decodes one entry of "errors"; a JSON null leaves the entry empty.
vl::Status decode_graph_ql_error(simdjson::dom::element e, GraphQLError& out) {
  if (e.is_null()) return {};
  if (!e.is_object()) return fail(type_error(json::kind_name(e), "GraphQLError"));
  for (auto [key, value] : e.get_object()) {
    if (text::equal_fold_ascii(key, "message")) {
      if (value.is_null()) continue;
      if (!value.is_string()) return fail(type_error(json::kind_name(value), "field \"message\" of type string"));
      out.Message = std::string(value.get_string().value());
    } else if (text::equal_fold_ascii(key, "errorType")) {
      if (value.is_null()) {
        // Matters for a repeated key: a later null clears this field, while a null "message" keeps
        // the text already read.
        out.ErrorType.reset();
        continue;
      }
      if (!value.is_string()) return fail(type_error(json::kind_name(value), "field \"errorType\" of type string"));
      out.ErrorType = std::string(value.get_string().value());
    } else if (text::equal_fold_ascii(key, "HttpCode")) {
      if (value.is_null()) {
        out.HttpCode.reset();
        continue;
      }
      // A number written as 401.0 is a double to simdjson and is refused here.
      if (!value.is_int64()) return fail(type_error(json::kind_name(value), "field \"HttpCode\" of type int64"));
      out.HttpCode = value.get_int64().value();
    }
  }
  return {};
}

// Decodes the answer envelope: "data" into the caller's target and "errors"
// into a list; the first failure is reported after all members were seen.
vl::Status decode_envelope(simdjson::dom::element root, const DataDecoder& target, std::vector<GraphQLError>& errors) {
  if (root.is_null()) return {};
  if (!root.is_object()) return fail(type_error(json::kind_name(root), "graphResponse"));
  std::optional<vl::Error> first;
  for (auto [key, value] : root.get_object()) {
    vl::Status status;
    if (text::equal_fold_ascii(key, "data")) {
      if (!value.is_null()) status = target(value);
    } else if (text::equal_fold_ascii(key, "errors")) {
      // A repeated "errors" member replaces the earlier list, and a null one empties it.
      errors.clear();
      if (value.is_null()) continue;
      if (!value.is_array()) {
        status = fail(type_error(json::kind_name(value), "field \"errors\" of type []GraphQLError"));
      } else {
        for (auto item : value.get_array()) {
          // Added before it is decoded, so a null entry still counts: "errors":[null] makes the
          // answer fail with an empty message.
          errors.emplace_back();
          if (auto s = decode_graph_ql_error(item, errors.back()); !s && !first) first = s.error();
        }
      }
    }
    if (!status && !first) first = status.error();
  }
  if (first) return fail(*first);
  return {};
}

}  // namespace

vl::Status AnswerReader::decode(long status, std::string& body, const DataDecoder& target) {
  std::vector<GraphQLError> errors;
  auto root = json::parse_answer_in_place(parser_, body);
  vl::Status decoded = root ? decode_envelope(*root, target, errors) : vl::Status(fail(root.error()));
  if (!decoded) {
    // The status outranks a decoding failure, so an HTML page sent with 502 is reported as status
    // 502 and not as bad JSON. Errors listed in a readable answer outrank the status in turn.
    if (status != 200) return fail(status_error(status));
    return fail(with_prefix("decoding response", decoded.error()));
  }
  if (!errors.empty()) return fail(vl::Error(std::make_shared<GraphQLError>(errors.front())));
  if (status != 200) return fail(status_error(status));
  return {};
}

bool AnswerReader::stream(std::string_view body, DataStreamer& streamer, json::Arrival* arrival) {
  // With an arrival the scanner starts on an empty view at the body's own address, since none of
  // the bytes may have come yet and the arrival measures progress from that address.
  json::Scanner in = arrival == nullptr ? json::Scanner(body) : json::Scanner(body.substr(0, 0), arrival);
  // Text after the answer is left to the usual decoding, which ignores it.
  const bool taken = stream_only_member(in, "data", streamer, body) && in.at_end();
  if (!taken) streamer.drop();
  return taken;
}

bool stream_only_member(json::Scanner& in, std::string_view key, DataStreamer& inner, std::string_view answer) {
  if (!in.consume('{')) return false;
  const json::StringToken name = in.string_token();
  // The order matters, as each step moves the scanner on. In {"data":{},"errors":[]} the inner
  // streamer may take the object, but the comma then fails the closing brace, so the answer is
  // declined and its errors reach the decoder. The key must match exactly, unlike in decoding,
  // which ignores case.
  return !name.text.empty() && name.content() == key && in.consume(':') && inner.take(in, answer) && in.consume('}');
}

}  // namespace vl::gqlapi
