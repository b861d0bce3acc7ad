#pragma once
// Receives an answer from libcurl into an `HttpResponse`.

#include <curl/curl.h>

#include <cstddef>

#include "platform/net/http_client.hpp"

namespace vl::net::impl {

// Room kept after the body: parsers that read past the end of their input in
// wide blocks can then use the buffer in place instead of copying the answer.
inline constexpr std::size_t kTrailingRoom = 64;

// The most header bytes kept for one answer; a server that sends more is
// refused rather than followed into exhausting memory.
inline constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

struct ResponseSink {
  HttpResponse* out = nullptr;
  CURL* handle = nullptr;
  std::size_t max_body_bytes = 0;
  bool too_large = false;         // the body went past max_body_bytes
  bool out_of_memory = false;     // growing the body or headers failed
  bool headers_too_long = false;  // the headers went past kMaxHeaderBytes
  bool started = false;           // the first body bytes arrived
  std::size_t header_bytes = 0;   // of the answer being received
  // Told of the body as it arrives when its buffer stays put (`steady`):
  // announced length, no encoding.
  BodyProgress* progress = nullptr;
  bool steady = false;
  bool longer_than_announced = false;  // a steady body went past its length
  std::size_t announced = 0;

  // Points libcurl's write and header callbacks at this sink.
  CURLcode attach();
  // Tells the observer the transfer is over (once, when it was told of a start).
  void end_progress();
};

// The largest body buffer grown by doubling; past it the buffer takes its
// whole ceiling at once.
inline constexpr std::size_t kDoublingBytes = std::size_t{1} << 20;

// Makes room in `body` for `extra` more bytes, never beyond `max_body_bytes`
// plus the trailing room: the buffer doubles while small and then takes the
// whole ceiling at once. Its untouched pages cost no memory, nothing larger
// than kDoublingBytes is copied, and no large freed buffer is left with the
// allocator, so a refused answer never holds much more than the limit.
// Returns false when the bytes would pass the limit; throws std::bad_alloc.
bool make_body_room(std::string& body, std::size_t extra, std::size_t max_body_bytes);

}  // namespace vl::net::impl
