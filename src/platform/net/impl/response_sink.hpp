#pragma once
// Receives an answer from libcurl into an `HttpResponse`.

#include <curl/curl.h>

#include <cstddef>

#include "platform/net/http_types.hpp"

namespace vl::net::impl {

struct ResponseSink {
  HttpResponse* out = nullptr;
  CURL* handle = nullptr;
  std::size_t max_body_bytes = 0;
  bool too_large = false;      // the body went past max_body_bytes
  bool out_of_memory = false;  // growing the body or headers failed
  bool started = false;        // the first body bytes arrived

  // Points libcurl's write and header callbacks at this sink.
  CURLcode attach();
};

}  // namespace vl::net::impl
