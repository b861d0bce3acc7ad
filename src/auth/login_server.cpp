#include "auth/login_server.hpp"

#include <fmt/format.h>

#include <thread>

#include "auth/auth0.hpp"
#include "platform/logging/logger.hpp"

namespace vl::auth {
namespace {

// How long closing waits for handlers still at work (a late redirect may be
// exchanging its code), and then for their pages to be written.
constexpr std::chrono::milliseconds kHandlerWaitLimit{2000};
constexpr std::chrono::milliseconds kPageFlushGrace{250};

}  // namespace

Status AuthPageServer::listen() {
  auto started = server_->Start("localhost", kLoginPort, handler_);
  if (!started) {
    return fail(wrap_error(fmt::format("cannot listen on localhost:{} for the login redirect: {}", kLoginPortText,
                                       started.error().message()),
                           started.error()));
  }
  return {};
}

void AuthPageServer::close() {
  if (answers_->wait_idle(kHandlerWaitLimit)) std::this_thread::sleep_for(kPageFlushGrace);
  server_->Stop();
}

net::ServerReply answer_login_request(const Auth0& auth, LoginHandover& handover, const PageTemplate& page,
                                      const net::ServerRequest& request) {
  // Only the redirect URI takes part in the login: a browser's request for
  // a site icon, or anybody's request elsewhere, must not end it.
  if (request.path != "/") {
    return net::ServerReply{.status = 404, .content_type = "text/plain; charset=utf-8", .body = "404 page not found\n"};
  }
  Result<OAuthToken> result = auth.handleLoginRedirect(request);
  const bool ok = result.has_value();
  // A result that arrives after the login has ended is dropped.
  handover.offer(std::move(result));
  net::ServerReply reply;
  reply.status = 200;
  reply.content_type = "text/html; charset=utf-8";
  reply.body = page.render(ok ? kLoginSucceededMessage : kLoginFailedMessage);
  return reply;
}

Result<AuthPageServer> newAuthPageServer(const Auth0& auth, std::shared_ptr<LoginHandover> handover) {
  logging::Debug("Creating auth page server", {});
  auto server = net::NewLocalServer();
  if (!server) return fail(server.error());
  auto answers = std::make_shared<AnswerTracker>();
  net::RequestHandler handler = [&auth, handover, answers,
                                 page = getPageTemplate()](const net::ServerRequest& request) {
    TrackedAnswer tracked(*answers);
    return answer_login_request(auth, *handover, page, request);
  };
  return AuthPageServer(std::move(*server), std::move(handler), std::move(answers));
}

Status serveAuthPage(AuthPageServer& server) {
  logging::Debug(fmt::format("Listening on localhost:{}", kLoginPortText), {});
  return server.listen();
}

}  // namespace vl::auth
