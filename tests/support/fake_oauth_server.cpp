#include "support/fake_oauth_server.hpp"

#include <httplib.h>

namespace vl::testing {

FakeOAuthServer::FakeOAuthServer() {
  if (!certificate_.valid()) return;
  start(std::make_unique<httplib::SSLServer>(certificate_.cert_path().c_str(),
                                             certificate_.key_path().c_str()),
        "POST", "/oauth/token");
}

FakeOAuthServer::~FakeOAuthServer() { stop(); }

std::string FakeOAuthServer::host_port() const { return "127.0.0.1:" + std::to_string(port()); }

std::string FakeOAuthServer::url() const { return "https://" + host_port(); }

}  // namespace vl::testing
