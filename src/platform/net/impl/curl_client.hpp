#pragma once
// The `HttpClient` on one libcurl easy handle: the handle, and with it the
// connection pool, lives as long as the client, so consecutive requests to
// one host travel over one kept-alive connection.
//
// Also here: libcurl's process-wide set-up and the header lines handed to
// libcurl for one request.

#include <curl/curl.h>

#include <expected>
#include <memory>
#include <string>

#include "platform/base/error.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/url_target.hpp"

namespace vl::net::impl {

// libcurl's process-wide set-up, done once before the first handle.

// Initialises libcurl on the first call; later calls return the same result.
// Thread-safe.
vl::Status ensure_curl_ready();

// The header lines handed to libcurl for one request.
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The caller's headers in order (duplicates kept), then the lines that keep
// libcurl from adding headers of its own: no "Expect: 100-continue" and no
// form content type on a body the caller did not type. Fails with the reason
// when a name is not a valid token or a value holds a line break.
std::expected<HeaderList, std::string> build_header_list(const HttpRequest& request, bool sends_body);

// RFC 9110 token: what an HTTP method or a header name may consist of.
bool is_token(std::string_view text);

// The client on one easy handle.
class CurlHttpClient final : public HttpClient {
 public:
  // Reads SSL_CERT_FILE and SSL_CERT_DIR once, here.
  static vl::Result<std::unique_ptr<HttpClient>> create(const ClientOptions& options);

  vl::Status send(const HttpRequest& request, HttpResponse& out) override;

 private:
  struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };

  CurlHttpClient(CURL* handle, const ClientOptions& options);
  vl::Status perform(const HttpRequest& request, const std::string& method, const UrlTarget& target, HttpResponse& out);
  CURLcode set_connection_options(const UrlTarget& target);
  CURLcode set_method_and_body(const std::string& method, const std::string& body);

  std::unique_ptr<CURL, HandleDeleter> handle_;
  ClientOptions options_;
  std::string ca_file_;
  std::string ca_dir_;
  char error_text_[CURL_ERROR_SIZE] = {};
};

}  // namespace vl::net::impl
