#pragma once
// The `HttpClient` on one libcurl easy handle: the handle, and with it the
// connection pool, lives as long as the client, so consecutive requests to
// one host travel over one kept-alive connection.

#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/base/error.hpp"
#include "platform/net/client_options.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/impl/url_target.hpp"

namespace vl::net::impl {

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
