#pragma once
// The local server that receives the browser's redirect at the end of a
// login and hands its result to the waiting command.

#include <memory>

#include "auth/answer_tracker.hpp"
#include "auth/handover.hpp"
#include "auth/template.hpp"
#include "auth/token.hpp"
#include "platform/base/error.hpp"
#include "platform/net/local_server.hpp"

namespace vl::auth {

class Auth0;

// Carries the first redirect's result (a token or an error) to GetToken.
using LoginHandover = Handover<Result<OAuthToken>>;

// The configured, not yet listening server of one login.
class AuthPageServer {
 public:
  AuthPageServer(std::unique_ptr<net::LocalServer> server, net::RequestHandler handler,
                 std::shared_ptr<AnswerTracker> answers)
      : server_(std::move(server)), handler_(std::move(handler)), answers_(std::move(answers)) {}

  // Listens on localhost:3000 and serves in the background; fails at once
  // when the port cannot be bound.
  Status listen();
  // Closes the listener and every open connection. A result page that a
  // handler has just made is given a moment to reach the browser first,
  // since closing cuts answers still being written. Idempotent.
  void close();

 private:
  std::unique_ptr<net::LocalServer> server_;
  net::RequestHandler handler_;
  std::shared_ptr<AnswerTracker> answers_;
};

// Makes the login's server: one handler for every method, which hands the
// result of `auth.handleLoginRedirect` for the path "/" over on `handover`
// and answers with the result page. `auth` must outlive the server's serving.
Result<AuthPageServer> newAuthPageServer(const Auth0& auth, std::shared_ptr<LoginHandover> handover);

// Starts serving: logs "Listening on localhost:3000" and listens.
Status serveAuthPage(AuthPageServer& server);

// Answers one request to the login server: a request for "/" is the
// browser's redirect; any other path is answered 404 and changes nothing.
net::ServerReply answer_login_request(const Auth0& auth, LoginHandover& handover, const PageTemplate& page,
                                      const net::ServerRequest& request);

}  // namespace vl::auth
