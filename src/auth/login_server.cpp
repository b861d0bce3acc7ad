/*
 * Runs the local web server that receives a browser login's redirect and passes the outcome to the
 * waiting command. Each request runs inside a tracked handler that checks host, path and login
 * state in turn, and only then claims the login, exchanges the code and offers the result through
 * the handover. The claim is shared between handler and server object, so a login given up outside
 * is seen by later requests. Closing waits for the tracked handlers before it stops the server, so
 * it belongs after the handover has been taken or closed.
 */
#include "auth/login_server.hpp"

#include <cctype>
#include <thread>

#include <fmt/format.h>

#include "auth/auth0.hpp"
#include "platform/logging/logger.hpp"

namespace vl::auth {
namespace {

// How long closing waits for handlers still at work (a late redirect may be
// exchanging its code), and then for their pages to be written.
constexpr std::chrono::milliseconds kHandlerWaitLimit{2000};
constexpr std::chrono::milliseconds kPageFlushGrace{250};

net::ServerReply plain_reply(int status, std::string body) {
  return net::ServerReply{.status = status, .content_type = "text/plain; charset=utf-8", .body = std::move(body)};
}

net::ServerReply html_reply(std::string page) {
  return net::ServerReply{.status = 200, .content_type = "text/html; charset=utf-8", .body = std::move(page)};
}

}  // namespace

Status AuthPageServer::listen() {
  auto started = server_->start("localhost", kLoginPort, handler_);
  if (!started) {
    return fail(with_prefix(fmt::format("cannot listen on localhost:{} for the login redirect", kLoginPortText),
                            started.error()));
  }
  return {};
}

// With no request ever answered, this stops the server at once. Otherwise it waits up to 2000 ms
// for handlers and then sleeps 250 ms, because a handler counts as ended once its reply is built,
// before the reply is sent.
void AuthPageServer::close() {
  if (answers_->wait_idle(kHandlerWaitLimit)) std::this_thread::sleep_for(kPageFlushGrace);
  server_->stop();
}

bool is_login_server_host(std::string_view host) {
  auto equal_fold = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      // The casts matter: std::tolower is undefined for negative char values, which bytes above
      // 127 can be.
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };
  const std::string port_suffix = fmt::format(":{}", kLoginPortText);
  // Only the login port is cut off: "LOCALHOST:3000" becomes "LOCALHOST" and matches, while
  // "localhost:8080" keeps its port and is refused.
  if (host.ends_with(port_suffix)) host.remove_suffix(port_suffix.size());
  return equal_fold(host, "localhost") || host == "127.0.0.1" || host == "[::1]";
}

net::ServerReply answer_login_request(const Auth0& auth, LoginHandover& handover, RedirectClaim& claim,
                                      const PageTemplate& page, const net::ServerRequest& request) {
  if (!is_login_server_host(request.host)) {
    return plain_reply(400, fmt::format("400 bad request: this server answers only as localhost:{}\n", kLoginPortText));
  }
  // Only the redirect URI takes part in the login: a browser's request for
  // a site icon, or anybody's request elsewhere, must not end it.
  if (request.path != "/") return plain_reply(404, "404 page not found\n");
  // Any page the browser has open, and any local process, can reach this
  // server: what lacks the login's state is not the redirect and changes
  // nothing.
  if (!auth.redirect_state_matches(request)) {
    return plain_reply(400, "400 bad request: not the redirect of the login in progress\n");
  }
  // The claim settles atomically and for good, so of two simultaneous copies one goes on to the
  // exchange and the other gets a page at once. It comes after the state check so that a stray
  // request cannot use it up.
  if (!claim.take()) {
    return html_reply(page.render(claim.given_up() ? kLoginFailedMessage : kLoginAlreadyCompletedMessage));
  }
  Result<OAuthToken> result = auth.handleLoginRedirect(request);
  // Noted before the result is moved away. The offer then blocks until the handover is closed, so
  // the page is returned only after that.
  const bool ok = result.has_value();
  // A result that arrives after the login has ended is dropped.
  handover.offer(std::move(result));
  return html_reply(page.render(ok ? kLoginSucceededMessage : kLoginFailedMessage));
}

Result<AuthPageServer> newAuthPageServer(const Auth0& auth, std::shared_ptr<LoginHandover> handover) {
  logging::debug("Creating auth page server", {});
  auto server = net::new_local_server();
  if (!server) return fail(server.error());
  auto answers = std::make_shared<AnswerTracker>();
  auto claim = std::make_shared<RedirectClaim>();
  // The handler shares ownership of all it uses except auth, which it holds by reference.
  net::RequestHandler handler = [&auth, handover, answers, claim,
                                 page = getPageTemplate()](const net::ServerRequest& request) {
    TrackedAnswer tracked(*answers);
    return answer_login_request(auth, *handover, *claim, page, request);
  };
  return AuthPageServer(std::move(*server), std::move(handler), std::move(answers), std::move(claim));
}

Status serveAuthPage(AuthPageServer& server) {
  logging::debug(fmt::format("Listening on localhost:{}", kLoginPortText), {});
  return server.listen();
}

void AnswerTracker::begin() {
  std::lock_guard lock(mutex_);
  ++running_;
}

void AnswerTracker::end() {
  std::lock_guard lock(mutex_);
  --running_;
  answered_ = true;
  if (running_ == 0) idle_.notify_all();
}

// The result does not tell whether the wait timed out: with one handler finished and another still
// running at the limit, it is true.
bool AnswerTracker::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, limit, [&] { return running_ == 0; });
  return answered_;
}

namespace {

constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Login</title>\n"
    "</head>\n"
    "<body>\n"
    "<h1>";
constexpr std::string_view kPageTail =
    "</h1>\n"
    "<div id=\"app\"></div>\n"
    "<script>window.close()</script>\n"
    "</body>\n"
    "</html>\n";

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      // A NUL byte becomes U+FFFD, the replacement character, written as its three UTF-8 bytes.
      case '\0':
        out += "\xEF\xBF\xBD";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string PageTemplate::render(std::string_view message) const {
  std::string page(kPageHead);
  page += html_escape(message);
  page += kPageTail;
  return page;
}

PageTemplate getPageTemplate() {
  logging::debug("Building auth template", {});
  return PageTemplate{};
}

}  // namespace vl::auth
