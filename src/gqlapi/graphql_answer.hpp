#pragma once
// Reading a GraphQL answer: the envelope's "data" goes to the caller's
// decoder (or, for a plain answer, straight to a streamer) and the first
// entry of its "errors" or an unexpected HTTP status becomes the error.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "platform/base/error.hpp"
#include "platform/json/scanner.hpp"

namespace vl::gqlapi {

// Decodes the answer's "data" member into the caller's result.
using DataDecoder = std::function<vl::Status(simdjson::dom::element data)>;

// Takes the answer's "data" straight from the answer's text, which is
// quicker for large answers. Only a plain answer is offered: status 200
// and {"data": …} alone. `take` returns false to decline it. A declined
// answer is decoded the usual way, and `drop` is called first, so the
// streamer forgets whatever `take` may have done with it.
class DataStreamer {
 public:
  virtual ~DataStreamer() = default;
  // Reads the value that comes next in `data`, leaving the scanner after
  // it. `answer` is the whole answer's text, valid during the call.
  virtual bool take(json::Scanner& data, std::string_view answer) = 0;
  virtual void drop() = 0;
};

// Offers `inner` the value of `key` when the object that comes next in
// `in` has that member alone, under exactly that key; true when it was taken.
bool stream_only_member(json::Scanner& in, std::string_view key, DataStreamer& inner, std::string_view answer);

// Reads answers: the envelope, its "errors" and the HTTP status, as the
// client reports them. Its parser keeps its buffers from one answer to
// the next; a reader serves one thread.
class AnswerReader {
 public:
  // Decodes `body` (which is read in place, and left unchanged) into
  // `target`, or tells why it cannot.
  vl::Status decode(long status, std::string& body, const DataDecoder& target);
  // Offers a plain answer to `streamer`; true when it took it.
  bool stream(std::string_view body, DataStreamer& streamer);

 private:
  simdjson::dom::parser parser_;
};

}  // namespace vl::gqlapi
