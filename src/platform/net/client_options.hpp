#pragma once
// Limits of an `HttpClient`. The defaults keep a dead or hostile server from
// hanging the shell or exhausting memory, while never cutting off a slow but
// live answer; tests shorten them.

#include <chrono>
#include <cstddef>

namespace vl::net {

struct ClientOptions {
  // Time allowed for TCP connect plus TLS handshake.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // A transfer (including the wait for the first byte of the answer) is
  // abandoned when it moves fewer than `low_speed_bytes` bytes per second for
  // `low_speed_time`. Hosted API front doors end a silent request after at
  // most a minute or so, so two minutes without a single byte means the peer
  // is gone. There is deliberately no overall time limit: a large answer may
  // take as long as it needs while data keeps flowing.
  long low_speed_bytes = 1;
  std::chrono::seconds low_speed_time{120};
  // The largest (decoded) answer body accepted; a larger one fails the
  // request instead of exhausting memory.
  std::size_t max_body_bytes = std::size_t{1} << 30;
  // The whole request, connect to last byte, must be over within this time;
  // zero sets no such limit (the low-speed rule above still holds).
  std::chrono::milliseconds total_timeout{0};
};

}  // namespace vl::net
