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
  // it. `answer` is where the whole answer's text lies, valid during the
  // call; while it is still arriving, only the bytes before `data.end()`
  // are there yet.
  virtual bool take(json::Scanner& data, std::string_view answer) = 0;
  virtual void drop() = 0;
  // Called once an answer taken was accepted, with the buffer that holds
  // it: the streamer may swap it for a buffer of its own, which the next
  // answer reuses.
  virtual void keep(std::string& /*answer*/) {}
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
  // Offers a plain answer to `streamer`; true when it took it. With an
  // `arrival`, the answer is still arriving into `body`'s bytes, none of
  // which are there yet.
  bool stream(std::string_view body, DataStreamer& streamer, json::Arrival* arrival = nullptr);

 private:
  simdjson::dom::parser parser_;
};

}  // namespace vl::gqlapi
