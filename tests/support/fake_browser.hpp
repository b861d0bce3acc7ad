#pragma once
// A stand-in for the desktop's URL opener: an executable `xdg-open` in a
// directory of its own, to be put first on the program's PATH. It records
// every URL it is given and then, like a browser that completed the login,
// requests the redirect page with the login's state and a code. Its requests
// run in the background after it exited with status 0, as a real browser's
// would, so the program that waits for the opener is not held up.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::testing {

// The value of query parameter `name` in `url`, as written.
std::string url_param(const std::string& url, const std::string& name);

enum class BrowserMode {
  Redirect,                // GET <redirect>?code=<code>&state=<state of the URL>
  RedirectThenFavicon,     // the same, then GET /favicon.ico once the page arrived
  FaviconThenRedirect,     // GET /favicon.ico first, then the redirect
  WrongState,              // GET <redirect>?code=<code>&state=wrong-<state>
  WrongStateThenRedirect,  // the same (answered 400), then the real redirect
  NoCode,                  // GET <redirect>?state=<state>
  Cancelled,               // GET <redirect>?error=access_denied&error_description=User%20cancelled&state=<state>
  EmptyCode,               // GET <redirect>?code=&state=<state>
  OpenOnly,                // records the URL, requests nothing, exits 0
  Fail,                    // records the URL, requests nothing, exits 3
  // Like a browser that the opener runs in the foreground: the redirect
  // (as Redirect) is requested while the opener runs, and the opener exits
  // 1 only on release() (or after 30 s).
  RedirectThenLinger,
};

// One request the browser made and the HTTP status it got (0: no answer).
struct BrowserRequest {
  std::string url;
  int status = 0;
};

class FakeBrowser {
 public:
  static constexpr const char* kDefaultRedirect = "http://localhost:3000/";
  static constexpr const char* kDefaultCode = "test-auth-code";
  static constexpr int kFailStatus = 3;

  // Writes the script (bash, with curl). A missing tool is reported as a
  // test failure.
  explicit FakeBrowser(BrowserMode mode = BrowserMode::Redirect);
  // Releases openers that still linger.
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  // Each setter rewrites the script for the next invocation. The code and
  // the redirect URL go into the request unchanged (no percent-encoding).
  void set_mode(BrowserMode mode);
  void set_code(std::string code);
  void set_redirect(std::string url);

  // The directory that holds `xdg-open`.
  [[nodiscard]] std::filesystem::path bin_dir() const { return dir_ / "bin"; }
  [[nodiscard]] std::filesystem::path script_path() const { return bin_dir() / "xdg-open"; }
  // bin_dir() followed by the minimal system search path: the program's PATH.
  [[nodiscard]] std::string search_path() const;

  // The URL of each invocation, in order.
  [[nodiscard]] std::vector<std::string> urls() const;
  // The requests made so far, in the order they completed.
  [[nodiscard]] std::vector<BrowserRequest> requests() const;
  // The body received for the redirect request of invocation `i` ("" if none).
  [[nodiscard]] std::string page(size_t i = 0) const;
  // The descriptors that invocation `i` found open, in ascending order; the
  // listing itself holds 0, 1, 2 and one more (the lowest free number).
  [[nodiscard]] std::vector<int> descriptors(size_t i = 0) const;
  // Lets lingering openers (RedirectThenLinger) end.
  void release() const;
  // The process id of lingering invocation `i` (0 if none was recorded).
  [[nodiscard]] pid_t opener_pid(size_t i = 0) const;
  // What curl said about failed requests, for failure messages.
  [[nodiscard]] std::string log() const;
  // Waits until every invocation so far has finished its requests; false on
  // timeout.
  bool wait_until_done(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

 private:
  void write_script() const;
  [[nodiscard]] std::string read_state_file(const char* name) const;

  TempDir dir_;
  BrowserMode mode_;
  std::string code_ = kDefaultCode;
  std::string redirect_ = kDefaultRedirect;
  std::string curl_;
};

}  // namespace vl::testing
