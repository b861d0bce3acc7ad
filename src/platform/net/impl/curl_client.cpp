#include "platform/net/impl/curl_client.hpp"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string_view>

#include "platform/base/env.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/response_sink.hpp"
#include "platform/net/url_safety.hpp"
#include "platform/text/strings.hpp"

namespace vl::net::impl {
namespace {

// Sets options in order and keeps the first failure.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* handle) : handle_(handle) {}
  template <class T>
  OptionSetter& operator()(CURLoption option, T value) {
    if (rc_ == CURLE_OK) rc_ = curl_easy_setopt(handle_, option, value);
    return *this;
  }
  [[nodiscard]] CURLcode result() const { return rc_; }

 private:
  CURL* handle_;
  CURLcode rc_ = CURLE_OK;
};

// Methods that carry a body announce even an empty one (Content-Length: 0),
// as servers may refuse them without a length.
bool sends_body_for(const std::string& method, const std::string& body) {
  if (method == "HEAD") return false;
  return !body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
}

std::string body_limit_text(std::size_t limit) {
  return "response body exceeds the limit of " + std::to_string(limit) + " bytes";
}

// Ends a request with a transport error, leaving no partial answer behind.
vl::Status transport_failure(const std::string& method, const std::string& url, std::string reason, HttpResponse& out) {
  out.body.clear();  // keeps the capacity
  out.headers.clear();
  return vl::fail(make_transport_error(method, url, std::move(reason)));
}

// libcurl's text for a failure: the detailed error buffer when it was filled.
std::string curl_reason(const char* error_text, CURLcode rc) {
  std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// libcurl refuses a single header line past its own bound as if memory had
// run out; before the body starts nothing else of that size is allocated.
bool header_too_long(const ResponseSink& sink, CURLcode rc) {
  return sink.headers_too_long || (rc == CURLE_OUT_OF_MEMORY && !sink.started);
}

// When a kept-alive connection dies before any answer came, libcurl sends
// the request again on a fresh one, a body it holds whole and a GET alike.
// The peer may well have read the first and acted on it, so within one
// transfer every request after the first is stopped before it is written.
struct SendGuard {
  int started = 0;
  [[nodiscard]] bool refused() const { return started > 1; }
};

int on_request_start(void* user, char* /*remote_ip*/, char* /*local_ip*/, int /*remote_port*/, int /*local_port*/) {
  auto& guard = *static_cast<SendGuard*>(user);
  return ++guard.started == 1 ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// libcurl ends a transfer cut off by any of its clocks with one code; the
// overall limit is the one that ran out when the whole of it has passed.
// libcurl counts whole milliseconds on a clock of its own and may stop a
// little short of the limit by ours, hence the leeway.
bool total_time_ran_out(CURLcode rc, std::chrono::milliseconds limit, std::chrono::steady_clock::duration taken) {
  constexpr auto kLeeway = std::chrono::milliseconds(50);
  return rc == CURLE_OPERATION_TIMEDOUT && limit.count() > 0 && taken + kLeeway >= limit;
}

}  // namespace

CurlHttpClient::CurlHttpClient(CURL* handle, const ClientOptions& options)
    : handle_(handle),
      options_(options),
      ca_file_(env_or_empty("SSL_CERT_FILE")),
      ca_dir_(env_or_empty("SSL_CERT_DIR")) {}

vl::Result<std::unique_ptr<HttpClient>> CurlHttpClient::create(const ClientOptions& options) {
  VL_TRY(ensure_curl_ready());
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return vl::fail("cannot create an HTTP handle");
  try {
    return std::unique_ptr<HttpClient>(new CurlHttpClient(handle, options));
  } catch (const std::exception& e) {
    curl_easy_cleanup(handle);
    return vl::fail(std::string("cannot create an HTTP client: ") + e.what());
  }
}

vl::Status CurlHttpClient::send(const HttpRequest& request, HttpResponse& out) {
  out.status = 0;
  out.body.clear();  // keeps the capacity for the next answer
  out.headers.clear();
  out.first_byte = out.last_byte = std::chrono::microseconds(0);
  std::string method = request.method.empty() ? "GET" : request.method;
  if (!is_token(method)) {
    return transport_failure(method, request.url, "invalid method \"" + method + "\"", out);
  }
  auto target = inspect_url(request.url);
  if (!target) return transport_failure(method, request.url, target.error(), out);
  try {
    return perform(request, method, *target, out);
  } catch (const std::exception& e) {
    return transport_failure(method, request.url, e.what(), out);
  }
}

vl::Status CurlHttpClient::perform(const HttpRequest& request, const std::string& method, const UrlTarget& target,
                                   HttpResponse& out) {
  CURL* handle = handle_.get();
  auto headers = build_header_list(request, sends_body_for(method, request.body));
  if (!headers) return transport_failure(method, request.url, headers.error(), out);

  // A reset forgets the previous request's options but keeps the live
  // connections and the TLS session cache.
  curl_easy_reset(handle);
  ResponseSink sink{
      .out = &out, .handle = handle, .max_body_bytes = options_.max_body_bytes, .progress = request.progress};
  // The body's reader stops before anything here clears the body, even on
  // the way out of an exception.
  struct EndProgress {
    ResponseSink& sink;
    ~EndProgress() { sink.end_progress(); }
  } end_progress{sink};
  error_text_[0] = '\0';
  CURLcode rc = set_connection_options(target);
  if (rc == CURLE_OK) rc = set_method_and_body(method, request.body);
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());
  SendGuard guard;
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, on_request_start);
  if (rc == CURLE_OK) rc = curl_easy_setopt(handle, CURLOPT_PREREQDATA, &guard);
  if (rc == CURLE_OK) rc = sink.attach();
  const auto started = std::chrono::steady_clock::now();
  if (rc == CURLE_OK) rc = curl_easy_perform(handle);
  const auto taken = std::chrono::steady_clock::now() - started;
  sink.end_progress();

  if (rc != CURLE_OK) {
    std::string reason =
        guard.refused()  ? std::string("the connection closed before the answer came; the request is not sent again")
        : sink.too_large ? body_limit_text(options_.max_body_bytes)
        : sink.out_of_memory         ? std::string("out of memory reading the answer")
        : header_too_long(sink, rc)  ? std::string("response header too long")
        : sink.longer_than_announced ? std::string("the answer is longer than its announced length")
        : total_time_ran_out(rc, options_.total_timeout, taken)
            ? "no complete answer within " + text::seconds_text(options_.total_timeout)
            : curl_reason(error_text_, rc);
    return transport_failure(method, request.url, std::move(reason), out);
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  out.status = static_cast<int>(status);
  curl_off_t first = 0;
  curl_off_t last = 0;
  curl_easy_getinfo(handle, CURLINFO_STARTTRANSFER_TIME_T, &first);
  curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &last);
  out.first_byte = std::chrono::microseconds(first);
  out.last_byte = std::chrono::microseconds(last);
  return {};
}

CURLcode CurlHttpClient::set_connection_options(const UrlTarget& target) {
  OptionSetter set(handle_.get());
  set(CURLOPT_ERRORBUFFER, error_text_)(CURLOPT_NOSIGNAL, 1L)  // the process has other threads during a login
      (CURLOPT_PROTOCOLS_STR, "http,https")(CURLOPT_FOLLOWLOCATION, 0L)(CURLOPT_USERAGENT, "vl-mendora-cli")(
          CURLOPT_ACCEPT_ENCODING, "")  // every encoding libcurl can undo
      (CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)(
          CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()))(CURLOPT_LOW_SPEED_LIMIT,
                                                                                          options_.low_speed_bytes)(
          CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.low_speed_time.count()))(CURLOPT_TCP_KEEPALIVE, 1L);
  if (options_.total_timeout.count() > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout.count()));
  if (!ca_file_.empty()) set(CURLOPT_CAINFO, ca_file_.c_str());
  if (!ca_dir_.empty()) set(CURLOPT_CAPATH, ca_dir_.c_str());
  // libcurl reads the proxy variables itself, except upper-case HTTP_PROXY;
  // loopback hosts are never proxied.
  if (is_loopback_host(target.host)) {
    set(CURLOPT_NOPROXY, "*");
  } else if (target.scheme == "http" && std::getenv("http_proxy") == nullptr) {
    const char* proxy = std::getenv("HTTP_PROXY");
    if (proxy != nullptr && *proxy != '\0') set(CURLOPT_PROXY, proxy);
  }
  return set.result();
}

CURLcode CurlHttpClient::set_method_and_body(const std::string& method, const std::string& body) {
  OptionSetter set(handle_.get());
  if (method == "HEAD") return set(CURLOPT_NOBODY, 1L).result();
  bool sends_body = sends_body_for(method, body);
  if (sends_body) {
    // The size goes first so that libcurl never measures the body itself.
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))(CURLOPT_POSTFIELDS, body.data());
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  // Any method other than a plain GET or POST is named explicitly.
  if (method != "POST" && (method != "GET" || sends_body)) set(CURLOPT_CUSTOMREQUEST, method.c_str());
  return set.result();
}

vl::Status ensure_curl_ready() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  // Never cleaned up: handles may live until the process ends.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    return vl::fail(std::string("initialising libcurl: ") + curl_easy_strerror(result));
  }
  return {};
}

namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool has_header(const HttpRequest& request, const char* name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const HttpHeader& h) { return strcasecmp(h.name.c_str(), name) == 0; });
}

bool append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

}  // namespace

bool is_token(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

std::expected<HeaderList, std::string> build_header_list(const HttpRequest& request, bool sends_body) {
  HeaderList list;
  for (const HttpHeader& header : request.headers) {
    if (!is_token(header.name)) {
      return std::unexpected("invalid header field name \"" + header.name + "\"");
    }
    if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return std::unexpected("invalid header field value for \"" + header.name + "\"");
    }
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (!append(list, line)) return std::unexpected(std::string("out of memory"));
  }
  // "Name:" removes a header libcurl would add by itself.
  if (!has_header(request, "Expect") && !append(list, "Expect:")) {
    return std::unexpected(std::string("out of memory"));
  }
  if (sends_body && !has_header(request, "Content-Type") && !append(list, "Content-Type:")) {
    return std::unexpected(std::string("out of memory"));
  }
  return list;
}

}  // namespace vl::net::impl

namespace vl::net {

// Declared with the interface (platform/net/http_client.hpp), defined beside
// the one client it makes.
vl::Result<std::unique_ptr<HttpClient>> new_http_client(const ClientOptions& options) {
  return impl::CurlHttpClient::create(options);
}

}  // namespace vl::net
