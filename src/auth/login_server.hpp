#pragma once
// The local server that receives the browser's redirect at the end of a login
// and hands its result to the waiting command; the result page it shows and
// the count of its handlers at work.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "auth/handover.hpp"
#include "auth/token.hpp"
#include "platform/base/error.hpp"
#include "platform/net/local_server.hpp"

namespace vl::auth {

// Keeps count of the login server's handlers at work, so that closing the
// server can let the result pages that were just made go out first.

class AnswerTracker {
 public:
  // Marks the start and the end of one handler.
  void begin();
  void end();
  // Waits up to `limit` until no handler is at work. True when any handler
  // has answered (so a page may still be on its way out).
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
  bool answered_ = false;
};

// Counts one handler for the life of the object.
class TrackedAnswer {
 public:
  explicit TrackedAnswer(AnswerTracker& tracker) : tracker_(tracker) { tracker_.begin(); }
  ~TrackedAnswer() { tracker_.end(); }
  TrackedAnswer(const TrackedAnswer&) = delete;
  TrackedAnswer& operator=(const TrackedAnswer&) = delete;

 private:
  AnswerTracker& tracker_;
};

// The result page shown in the browser at the end of a login.

inline constexpr std::string_view kLoginSucceededMessage = "Login process complete, you can now close this window";
// Shown to a second copy of the redirect, which changes nothing.
inline constexpr std::string_view kLoginAlreadyCompletedMessage =
    "Login process already completed, you can now close this window";
inline constexpr std::string_view kLoginFailedMessage = "Login process failed, please contact Veltrane support";

// The parsed page template named "template.html": an HTML5 document whose
// heading shows the message, HTML-escaped, followed by an empty element
// with id "app" and a script that closes the tab.
class PageTemplate {
 public:
  [[nodiscard]] std::string render(std::string_view message) const;
};

// Returns the result page template.
PageTemplate getPageTemplate();

// Escapes `text` for use in HTML element content and attribute values.
std::string html_escape(std::string_view text);

class Auth0;

// Carries the first redirect's result (a token or an error) to GetToken.
using LoginHandover = Handover<Result<OAuthToken>>;

// A login accepts exactly one redirect: the first request that carries the
// login's state takes it, so its code is exchanged once, however often the
// browser sends it. A login given up before (its browser failed) takes none.
class RedirectClaim {
 public:
  // True for the first caller only, unless the login was given up.
  bool take() { return settle(State::Taken); }
  // Gives the login up unless a redirect was taken first: true when it was.
  bool give_up() { return settle(State::GivenUp); }
  [[nodiscard]] bool given_up() const { return state_.load() == State::GivenUp; }

 private:
  enum class State { Open, Taken, GivenUp };
  bool settle(State to) {
    State open = State::Open;
    return state_.compare_exchange_strong(open, to);
  }
  std::atomic<State> state_{State::Open};
};

// Whether `host`, a request's Host header, names this login server: a
// loopback name or address ("localhost", "127.0.0.1", "[::1]"), with the
// login port or none. Anything else came by way of another name (a page
// that had the browser resolve its own host name to this machine, say).
bool is_login_server_host(std::string_view host);

// The configured, not yet listening server of one login.
class AuthPageServer {
 public:
  AuthPageServer(std::unique_ptr<net::LocalServer> server, net::RequestHandler handler,
                 std::shared_ptr<AnswerTracker> answers, std::shared_ptr<RedirectClaim> claim)
      : server_(std::move(server)),
        handler_(std::move(handler)),
        answers_(std::move(answers)),
        claim_(std::move(claim)) {}

  // Listens on localhost:3000 and serves in the background; fails at once
  // when the port cannot be bound.
  Status listen();
  // Closes the listener and every open connection. A result page that a
  // handler has just made is given a moment to reach the browser first,
  // since closing cuts answers still being written. Idempotent.
  void close();
  // Who takes the login's redirect: a redirect, or the login giving up.
  [[nodiscard]] const std::shared_ptr<RedirectClaim>& claim() const { return claim_; }

 private:
  std::unique_ptr<net::LocalServer> server_;
  net::RequestHandler handler_;
  std::shared_ptr<AnswerTracker> answers_;
  std::shared_ptr<RedirectClaim> claim_;
};

// Makes the login's server: one handler for every method, which hands the
// result of `auth.handleLoginRedirect` for the path "/" over on `handover`
// and answers with the result page. `auth` must outlive the server's serving.
Result<AuthPageServer> newAuthPageServer(const Auth0& auth, std::shared_ptr<LoginHandover> handover);

// Starts serving: logs "Listening on localhost:3000" and listens.
Status serveAuthPage(AuthPageServer& server);

// Answers one request to the login server. Only a request for "/" with the
// login's state, addressed to this server, takes part in the login: its
// result is handed over and the result page shown. Another Host, or
// another state, is answered 400 and the login goes on waiting; another
// path 404; a redirect after the one that was taken gets a page saying the
// login already completed, and one after the login was given up the
// failure page.
net::ServerReply answer_login_request(const Auth0& auth, LoginHandover& handover, RedirectClaim& claim,
                                      const PageTemplate& page, const net::ServerRequest& request);

}  // namespace vl::auth
