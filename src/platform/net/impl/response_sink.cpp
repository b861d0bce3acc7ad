#include "platform/net/impl/response_sink.hpp"

#include <strings.h>

#include <algorithm>
#include <new>
#include <string_view>

namespace vl::net::impl {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether the body comes as sent: an encoded one is longer once decoded
// than its announced length.
bool unencoded(const HttpResponse& answer) {
  for (const HttpHeader& h : answer.headers) {
    if (::strcasecmp(h.name.c_str(), "Content-Encoding") == 0 && ::strcasecmp(h.value.c_str(), "identity") != 0) {
      return false;
    }
  }
  return true;
}

// Tells the observer the body starts, when its buffer will stay put.
void begin_progress(ResponseSink& sink, std::size_t length) {
  if (sink.progress == nullptr || !unencoded(*sink.out)) return;
  long status = 0;
  if (curl_easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return;
  sink.steady = true;
  sink.announced = length;
  sink.progress->begin(static_cast<int>(status), sink.out->body.data(), length);
}

// Sizes the body once from the announced length, so a big answer is not
// copied through a chain of growing buffers.
void reserve_announced(ResponseSink& sink) {
  sink.started = true;
  curl_off_t length = -1;
  if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return;
  if (length > 0 && static_cast<std::size_t>(length) <= sink.max_body_bytes) {
    sink.out->body.reserve(static_cast<std::size_t>(length) + kTrailingRoom);
    begin_progress(sink, static_cast<std::size_t>(length));
  }
}

// A steady body is appended where it stands and its observer told; one
// longer than announced is refused, as growing it would move it.
bool append_steady(ResponseSink& sink, const char* data, std::size_t size) {
  std::string& body = sink.out->body;
  if (size > sink.announced - body.size()) {
    sink.longer_than_announced = true;
    return false;
  }
  body.append(data, size);
  sink.progress->received(body.size());
  return true;
}

// Returning less than `size` makes libcurl end the transfer with an error.
std::size_t on_body(char* data, std::size_t one, std::size_t size, void* user) {
  auto& sink = *static_cast<ResponseSink*>(user);
  size *= one;
  std::string& body = sink.out->body;
  try {
    if (!sink.started) reserve_announced(sink);
    if (sink.steady) return append_steady(sink, data, size) ? size : 0;
    if (!make_body_room(body, size, sink.max_body_bytes)) {
      sink.too_large = true;
      return 0;
    }
    body.append(data, size);
  } catch (const std::bad_alloc&) {
    sink.out_of_memory = true;
    return 0;
  }
  return size;
}

// Called once per header line, including the status line of every answer
// (an interim 1xx answer comes first) and the closing blank line.
std::size_t on_header(char* data, std::size_t one, std::size_t size, void* user) {
  auto& sink = *static_cast<ResponseSink*>(user);
  size *= one;
  std::string_view line(data, size);
  auto& headers = sink.out->headers;
  if (line.starts_with("HTTP/")) sink.header_bytes = 0;
  sink.header_bytes += size;
  if (sink.header_bytes > kMaxHeaderBytes) {
    sink.headers_too_long = true;
    return 0;
  }
  try {
    if (line.starts_with("HTTP/")) {
      headers.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
      headers.back().value.append(" ").append(trim(line));  // folded continuation
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      headers.push_back({std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    }
  } catch (const std::bad_alloc&) {
    sink.out_of_memory = true;
    return 0;
  }
  return size;
}

}  // namespace

bool make_body_room(std::string& body, std::size_t extra, std::size_t max_body_bytes) {
  if (extra > max_body_bytes - body.size()) return false;
  const std::size_t needed = body.size() + extra;
  if (needed + kTrailingRoom <= body.capacity()) return true;
  const std::size_t ceiling = max_body_bytes + kTrailingRoom;
  const std::size_t doubled = std::min(std::max(2 * body.capacity(), needed + kTrailingRoom), ceiling);
  if (doubled <= std::min(ceiling / 2, kDoublingBytes)) {
    body.reserve(doubled);
    return true;
  }
  try {
    body.reserve(ceiling);
  } catch (const std::bad_alloc&) {
    // A system that will not promise the whole ceiling may still give the
    // next step.
    body.reserve(doubled);
  }
  return true;
}

void ResponseSink::end_progress() {
  if (!steady) return;
  steady = false;
  progress->ended();
}

CURLcode ResponseSink::attach() {
  CURLcode rc = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header);
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  return rc;
}

}  // namespace vl::net::impl
