/*
 * Generates a bash script that plays the URL opener and reads back what its runs recorded. The
 * script and the C++ side share no memory: they communicate through files in the scratch
 * directory, which the script appends to and the accessors parse afresh on each call. An
 * invocation's index is the number of lines in "urls" after adding its own, minus one, so the
 * first run writes "fds-0" and, if it fetches the redirect, "page-0". Settings are baked into the
 * script text, so a change takes effect only through write_script and leaves running invocations
 * alone.
 */
#include "support/fake_browser.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "support/run_cli.hpp"
#include "support/text_lines.hpp"

namespace vl::testing {

// The leading "&" keeps "state" from matching inside a longer name such as "xstate". For "state"
// the value starts 7 characters after the match: 5 for the name, 2 for "&" and "=". When no
// further "&" follows, npos minus `at` is still larger than the rest of the string, so substr
// stops at its end.
std::string url_param(const std::string& url, const std::string& name) {
  size_t at = url.find("&" + name + "=");
  if (at == std::string::npos) return {};
  at += name.size() + 2;
  return url.substr(at, url.find('&', at) - at);
}
namespace {

constexpr const char* kBash = "/bin/bash";

// The script; the harness puts its settings in front of it.
constexpr const char* kScriptBody = R"SH(
url=$1
printf '%s\n' "$url" >>"$state_dir/urls"
n=$(( $(wc -l <"$state_dir/urls") - 1 ))
finish() { printf '%s\n' "$n" >>"$state_dir/finished"; }
# The descriptors this opener got from the program: those of the listing
# program itself are 0, 1, 2 and the one it reads the list with.
ls -1 /proc/self/fd >"$state_dir/fds-$n" 2>/dev/null
case $mode in
  fail) finish; exit 3 ;;
  open-only) finish; exit 0 ;;
esac

# The first "state" parameter of the URL, as the login page would echo it.
state=
found=
query=
[[ $url == *\?* ]] && query=${url#*\?}
IFS='&' read -ra pairs <<<"$query"
for pair in "${pairs[@]}"; do
  if [[ -z $found && $pair == state=* ]]; then
    state=${pair#state=}
    found=1
  fi
done

case $mode in
  redirect|favicon|favicon-first|wrong-state-first|linger) params="code=$code&state=$state" ;;
  wrong-state) params="code=$code&state=wrong-$state" ;;
  cancelled) params="error=access_denied&error_description=User%20cancelled&state=$state" ;;
  no-code) params="state=$state" ;;
  empty-code) params="code=&state=$state" ;;
esac

# GET $1 into file $2 and log the status. A refused connection is tried again
# for up to $3 attempts (the login server may still be starting); nothing else
# is retried, as a browser would not.
fetch() {
  local status rc attempt
  for ((attempt = 1; attempt <= $3; attempt++)); do
    status=$("$curl" -sS --noproxy '*' --max-time 30 -o "$2" -w '%{http_code}' "$1" 2>>"$state_dir/curl.log")
    rc=$?
    [[ $rc -ne 7 ]] && break
    sleep 0.1
  done
  printf '%s %s\n' "${status:-000}" "$1" >>"$state_dir/requests"
}

# A browser run in the foreground, as an opener without a desktop runs it:
# the opener ends only when the browser closes (on release here), and then
# with a failure status.
if [[ $mode == linger ]]; then
  printf '%s\n' "$$" >"$state_dir/pid-$n"
  fetch "$redirect?$params" "$state_dir/page-$n" 100
  finish
  for ((i = 0; i < 300; i++)); do
    [[ -e $state_dir/release || ! -d $state_dir ]] && break
    sleep 0.1
  done
  exit 1
fi

(
  # Some browsers ask for the site icon before the page itself.
  [[ $mode == favicon-first ]] && fetch "${redirect%/}/favicon.ico" /dev/null 100
  # A stale or forged redirect reaches the server before the real one.
  [[ $mode == wrong-state-first ]] && fetch "$redirect?code=$code&state=wrong-$state" /dev/null 100
  fetch "$redirect?$params" "$state_dir/page-$n" 100
  # The icon request comes once the page is there; the login server may
  # already be closed by then, so it is not retried.
  [[ $mode == favicon ]] && fetch "${redirect%/}/favicon.ico" /dev/null 1
  finish
) </dev/null >/dev/null 2>&1 &
exit 0
)SH";

// These words are the labels that the `case $mode` branches in kScriptBody test, so both places
// must change together. A word unknown to the script would match no branch and leave `params`
// unset.
const char* mode_name(BrowserMode mode) {
  switch (mode) {
    case BrowserMode::Redirect:
      return "redirect";
    case BrowserMode::RedirectThenFavicon:
      return "favicon";
    case BrowserMode::FaviconThenRedirect:
      return "favicon-first";
    case BrowserMode::WrongState:
      return "wrong-state";
    case BrowserMode::WrongStateThenRedirect:
      return "wrong-state-first";
    case BrowserMode::NoCode:
      return "no-code";
    case BrowserMode::Cancelled:
      return "cancelled";
    case BrowserMode::RedirectThenLinger:
      return "linger";
    case BrowserMode::EmptyCode:
      return "empty-code";
    case BrowserMode::OpenOnly:
      return "open-only";
    case BrowserMode::Fail:
      return "fail";
  }
  // Reached only by a value that is none of the enumerators.
  return "fail";
}

// Single-quoted for the shell.
std::string quoted(const std::string& text) {
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: a'b becomes 'a'\''b'.
  std::string out = "'";
  for (char c : text) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string find_curl() {
  for (const char* candidate : {"/usr/bin/curl", "/usr/local/bin/curl", "/bin/curl"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so a path is still returned and the
  // constructor can finish.
  ADD_FAILURE() << "fake browser: curl is not installed";
  return "/usr/bin/curl";
}

// A file that cannot be opened reads as empty text, which lets the accessors be called before the
// script has written anything.
std::string read_if_present(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// curl_ is set before the body runs because write_script puts its path into the script.
FakeBrowser::FakeBrowser(BrowserMode mode) : mode_(mode), curl_(find_curl()) {
  if (::access(kBash, X_OK) != 0) ADD_FAILURE() << "fake browser: " << kBash << " is missing";
  write_script();
}

// The body runs before dir_ is destroyed, so the release file is written while its directory still
// exists. The script's waiting loop also ends once the directory is gone.
FakeBrowser::~FakeBrowser() { release(); }

void FakeBrowser::release() const { std::ofstream(dir_ / "release") << "release\n"; }

// Without a pid file the text is empty, and atoi turns that into 0.
pid_t FakeBrowser::opener_pid(size_t i) const {
  return static_cast<pid_t>(std::atoi(read_state_file(("pid-" + std::to_string(i)).c_str()).c_str()));
}

void FakeBrowser::set_mode(BrowserMode mode) {
  mode_ = mode;
  write_script();
}

void FakeBrowser::set_code(std::string code) {
  code_ = std::move(code);
  write_script();
}

void FakeBrowser::set_redirect(std::string url) {
  redirect_ = std::move(url);
  write_script();
}

std::string FakeBrowser::search_path() const { return bin_dir().string() + ":" + kMinimalPath; }

void FakeBrowser::write_script() const {
  // kScriptBody is passed as an argument rather than joined to the format string, because fmt
  // would take the braces of its shell code for placeholders. The settings go through quoted(), so
  // spaces or "&" in a code or URL reach the script unchanged.
  const std::string script = fmt::format(
      "#!{}\n# Test stand-in for the desktop URL opener, written by the test harness.\n"
      "PATH={}\nstate_dir={}\nmode={}\ncode={}\nredirect={}\ncurl={}\n{}",
      kBash, kMinimalPath, quoted(dir_.path().string()), quoted(mode_name(mode_)), quoted(code_), quoted(redirect_),
      quoted(curl_), kScriptBody);
  // Replaced by rename: a shell still reading the old script keeps its text.
  auto fresh = dir_.write_file("bin/.xdg-open.new", script, 0755);
  std::error_code ec;
  // Source and target lie in the same directory, so the rename swaps the script in one step and an
  // opener started meanwhile finds either the old text or the new one, never half of it.
  std::filesystem::rename(fresh, script_path(), ec);
  if (ec) ADD_FAILURE() << "fake browser: cannot install " << script_path() << ": " << ec.message();
}

std::string FakeBrowser::read_state_file(const char* name) const { return read_if_present(dir_ / name); }

std::vector<std::string> FakeBrowser::urls() const { return split_lines(read_state_file("urls")); }

std::vector<BrowserRequest> FakeBrowser::requests() const {
  std::vector<BrowserRequest> out;
  for (const auto& line : split_lines(read_state_file("requests"))) {
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    out.push_back(BrowserRequest{line.substr(space + 1), std::atoi(line.substr(0, space).c_str())});
  }
  return out;
}

std::string FakeBrowser::page(size_t i) const { return read_if_present(dir_ / ("page-" + std::to_string(i))); }

std::vector<int> FakeBrowser::descriptors(size_t i) const {
  std::vector<int> out;
  for (const auto& line : split_lines(read_state_file(("fds-" + std::to_string(i)).c_str()))) {
    out.push_back(std::atoi(line.c_str()));
  }
  // ls sorts names as text, which puts "10" before "2", hence the numeric sort.
  std::sort(out.begin(), out.end());
  return out;
}

std::string FakeBrowser::log() const { return read_state_file("curl.log"); }

bool FakeBrowser::wait_until_done(std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Each invocation adds a line to "urls" when it starts and one to "finished" when its requests
    // are over, so equal counts mean none is pending. With no invocation recorded yet, 0 >= 0
    // returns true at once, so the opener must have started before this is called. In the linger
    // mode the line is written before the opener exits, so true does not mean that its process has
    // ended.
    if (split_lines(read_state_file("finished")).size() >= urls().size()) return true;
    // Checked after the counts, so even a zero timeout gets one look at the files.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vl::testing
