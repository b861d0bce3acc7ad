// Checks of the end-to-end test harness itself: process runner, temporary
// directories, fake servers, test certificate and fake browser. Nothing here
// runs the program under test.

#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "support/fake_browser.hpp"
#include "support/fake_graphql_server.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/graphql_body.hpp"
#include "support/json_helpers.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"
#include "support/text_lines.hpp"

namespace vt = vl::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Exercises each helper on its own, with shell scripts, system tools and plain HTTP clients in
// place of the real program. Process tests go through run_cli, mostly by way of sh(), and look at
// the streams, exit status and signal in the result. Server tests push scripted replies first,
// then send requests, then read back what was recorded. Where a helper is meant to fail the
// running test, the gtest-spi macros catch that failure, so the test passes only if it was raised
// with the expected text.
vt::RunResult sh(const std::string& script, const vt::Env& env, vt::RunOptions opts = {}) {
  // Overwrites a program set by the caller; all other options pass through unchanged.
  opts.program = "/bin/sh";
  return vt::run_cli({"-c", script}, env, std::move(opts));
}

// True once `pid` no longer runs (gone, or a zombie waiting for its parent).
bool process_gone(pid_t pid) {
  // A killed process can stay visible for a moment, so this polls 250 times at 20 ms, about five
  // seconds in all.
  for (int i = 0; i < 250; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, comm, state;
    // The file starts with pid, name and state, as in "123 (sleep) S". Reading by white space fits
    // names without spaces. A failed read means the entry is gone.
    if (!(stat >> pid_field >> comm >> state) || state == "Z") return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace

// ---- run_cli ---------------------------------------------------------------

TEST(RunCli, ChildSeesExactlyTheGivenEnvironment) {
  ::setenv("VL_SELFTEST_LEAK", "leaked", 1);
  vt::RunOptions opts;
  opts.program = "/usr/bin/env";
  // env prints its environment one variable per line, so comparing the full list shows both that
  // empty values survive and that nothing leaks in from the test process.
  auto r = vt::run_cli({}, {{"HOME", "/h"}, {"EMPTY", ""}, {"SPACED", "a b"}}, opts);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  auto lines = vt::split_lines(r.out);
  // The order of the variables is not part of the contract.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"EMPTY=", "HOME=/h", "SPACED=a b"}));

  opts.env_inheritance = vt::EnvInheritance::Inherit;
  r = vt::run_cli({}, {{"HOME", "/h"}}, opts);
  lines = vt::split_lines(r.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "VL_SELFTEST_LEAK=leaked"), 1);
  // Counts by name, not by value: adding the given HOME to the inherited one instead of replacing
  // it would leave two entries.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("HOME=", 0) == 0; }),
            1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "HOME=/h"), 1);
  ::unsetenv("VL_SELFTEST_LEAK");
}

TEST(RunCli, SeparatesStreamsAndReportsHowTheChildEnded) {
  struct Case {
    const char* script;
    const char* out;
    const char* err;
    int exit_code;
    int term_signal;
  };
  // A normal exit has term_signal 0; death by a signal has exit_code -1. In the last case the
  // shell kills itself, and what it wrote before must still be delivered.
  const Case cases[] = {
      {"printf 'to out'; printf 'to err' >&2; exit 7", "to out", "to err", 7, 0},
      {"printf 'e1\\n' >&2; printf 'o1\\n'; printf 'e2\\n' >&2", "o1\n", "e1\ne2\n", 0, 0},
      {"printf partial; kill -TERM $$", "partial", "", -1, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto r = sh(c.script, {});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.term_signal, c.term_signal);
    EXPECT_FALSE(r.timed_out);
  }
}

TEST(RunCli, StdinIsNullDeviceUnlessTextIsGiven) {
  // readlink shows what the shell has as standard input. cat then meets end of file at once and
  // adds nothing, where an inherited terminal would make it wait.
  auto r = sh("readlink /proc/$$/fd/0; cat", vt::base_env("/"));
  EXPECT_EQ(r.out, "/dev/null\n");

  vt::RunOptions opts;
  // The length is given because the text holds a zero byte, at which a plain C string would end: 6
  // + 6 + 1 + 5 = 18 bytes.
  opts.stdin_text = std::string("first\nsecond\0third", 18);
  r = sh("cat", vt::base_env("/"), opts);
  EXPECT_EQ(r.out, *opts.stdin_text);
}

TEST(RunCli, CollectsLargeOutputOnBothStreamsWithoutDeadlock) {
  // Standard error fills first: a reader that drained only standard output
  // would block the child forever.
  auto r =
      sh("head -c 8000000 /dev/zero | tr '\\0' e >&2;"
         "head -c 20000000 /dev/zero | tr '\\0' o;"
         "printf eee >&2",
         vt::base_env("/"));
  // Prints just the start of standard error, which can hold eight million characters here.
  ASSERT_TRUE(r.exited_with(0)) << r.err.substr(0, 200);
  EXPECT_EQ(r.out.size(), 20000000u);
  // The three extra bytes are written after all of standard output, so both streams have to be
  // read to their end.
  EXPECT_EQ(r.err.size(), 8000003u);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'o'), 20000000);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), 'e'), 8000003);
}

TEST(RunCli, TimeoutKillsTheWholeProcessGroupAndFailsTheTest) {
  static vt::RunResult r;
  // run_cli reports a timeout as a gtest failure of its own. The macro swallows it, and fails if
  // it is absent or worded differently.
  EXPECT_NONFATAL_FAILURE(
      {
        vt::RunOptions opts;
        opts.timeout = 300ms;
        r = sh("sleep 30 & echo $!; wait", vt::base_env("/"), opts);
      },
      "timed out after 300 ms");
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.term_signal, SIGKILL);
  auto lines = vt::split_lines(r.out);
  // The one line is the pid of the background sleep, printed before the shell starts to wait. The
  // check also guards lines[0] below.
  ASSERT_EQ(lines.size(), 1u) << r.describe();
  // Killing the shell alone would leave the sleep running. Its 30 seconds are far longer than the
  // five that process_gone waits, so it cannot pass by ending on its own.
  EXPECT_TRUE(process_gone(std::atoi(lines[0].c_str()))) << "background child survived";
}

TEST(RunCli, ChildThatClosesItsStreamsIsStillWaitedFor) {
  // Both pipes reach end of file well before the shell exits. A runner that took this for the end
  // of the child would miss status 4.
  auto r = sh("exec >&- 2>&-; sleep 0.2; exit 4", vt::base_env("/"));
  EXPECT_TRUE(r.exited_with(4)) << r.describe();
}

TEST(RunCli, MeasuresPeakMemoryOfTheProgramAloneOnRequest) {
  // Make the test process itself large: a child spawned from it directly
  // would be charged with this memory.
  std::string ballast(64 << 20, 'b');
  vt::RunOptions opts;
  opts.peak_rss = vt::PeakRss::Measure;
  auto small = sh("true", vt::base_env("/"), opts);
  // The shell holds all 40,000,000 characters in one variable, so its own memory must grow by that
  // much; ${#x} prints the length.
  auto large = sh("x=$(head -c 40000000 /dev/zero | tr '\\0' a); echo ${#x}", vt::base_env("/"), opts);
  ASSERT_EQ(large.out, "40000000\n") << large.describe();
  EXPECT_TRUE(small.exited_with(0));
  EXPECT_GT(small.peak_rss_kb, 0);
  // Well below the ballast: the launcher (this test binary, large under
  // the sanitizers) is charged until it execs, the ballast never.
  EXPECT_LT(small.peak_rss_kb, 48 * 1024) << "charged with the test's memory";
  // 40,000,000 bytes are about 39,063 KB, and the shell itself adds the rest.
  EXPECT_GT(large.peak_rss_kb, 40000);
  // The limit is 105,536 KB, the ballast's 65,536 plus 40,000, which a child charged with both
  // would exceed.
  EXPECT_LT(large.peak_rss_kb, 64 * 1024 + 40000) << "charged with the test's memory";
  // Without the request the field keeps -1, so it cannot be mistaken for a measured value.
  EXPECT_EQ(sh("true", vt::base_env("/")).peak_rss_kb, -1);
  // Reads the ballast after the runs, so it is still held while they are measured.
  EXPECT_EQ(ballast.size(), 64u << 20);
}

TEST(RunCli, LauncherPassesEnvironmentStatusAndFailures) {
  vt::RunOptions opts;
  // Measuring puts a launcher between the test and the program, so environment, arguments, signal
  // and start failure are checked again on that path.
  opts.peak_rss = vt::PeakRss::Measure;
  opts.program = "/usr/bin/env";
  auto r = vt::run_cli({}, {{"ONLY", "1"}}, opts);
  // An exact match shows that the launcher adds no variable of its own.
  EXPECT_EQ(r.out, "ONLY=1\n");
  opts.program = "/bin/sh";
  // With -c, the first word after the script becomes $0 and the next $1, which makes the order of
  // the arguments visible.
  r = vt::run_cli({"-c", "echo \"$0|$1\" >&2; kill -TERM $$", "zero", "one"}, {}, opts);
  EXPECT_EQ(r.err, "zero|one\n");
  // This has to be the signal that ended the program, not the way the launcher ended.
  EXPECT_EQ(r.term_signal, SIGTERM);
  static vt::RunResult missing;
  // Here it is the launcher that fails to start the program, yet the error must reach the test
  // with the system's reason.
  EXPECT_NONFATAL_FAILURE(
      {
        vt::RunOptions o;
        o.peak_rss = vt::PeakRss::Measure;
        o.program = "/nonexistent/program";
        missing = vt::run_cli({}, {}, o);
      },
      "cannot start /nonexistent/program: No such file");
  EXPECT_EQ(missing.exit_code, -1);
}

TEST(RunCli, RunsInTheGivenDirectory) {
  vt::TempDir dir;
  vt::RunOptions opts;
  opts.cwd = dir.path();
  auto r = sh("pwd", vt::base_env("/"), opts);
  EXPECT_EQ(r.out, dir.path().string() + "\n");
}

TEST(RunCli, ProgramThatCannotStartFailsTheTest) {
  static vt::RunResult r;
  EXPECT_NONFATAL_FAILURE(
      {
        vt::RunOptions opts;
        opts.program = "/nonexistent/program";
        r = vt::run_cli({"x"}, {}, opts);
      },
      "cannot start /nonexistent/program 'x'");
  // No exit status can be -1, so a program that never started is not confused with one that
  // failed.
  EXPECT_EQ(r.exit_code, -1);
}

// Checks the execute permission without running the program.
TEST(RunCli, DefaultProgramIsTheBuiltCli) { EXPECT_EQ(::access(vt::cli_path().c_str(), X_OK), 0) << vt::cli_path(); }

// ---- TempDir ---------------------------------------------------------------

TEST(TempDir, WritesWithExactModeAndReadsBack) {
  vt::TempDir dir;
  // The length keeps the zero byte and what follows it: 3 + 1 + 4 = 8 bytes.
  const std::string content("bin\0ary\n", 8);
  ::mode_t old_mask = ::umask(077);
  // Under the mask 077 set above, a file merely created with 0664 would end up as 0600, so the
  // mode has to be set explicitly. The missing folders a and b are made on the way.
  auto path = dir.write_file("a/b/c.txt", content, 0664);
  ::umask(old_mask);
  EXPECT_EQ(path, dir.path() / "a/b/c.txt");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Masks out the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.read_file("a/b/c.txt"), content);
}

TEST(TempDir, DirectoriesAreDistinctAndRemovedWithTheirContent) {
  fs::path first, second;
  {
    vt::TempDir a, b;
    first = a.path();
    second = b.path();
    EXPECT_NE(first, second);
    // The folder loses all permissions next. An ordinary user can then no longer list it, so
    // removal at the end of the block has to deal with that too.
    a.write_file("locked/file", "x");
    ::chmod((a / "locked").c_str(), 0);
    EXPECT_TRUE(fs::is_directory(first));
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

TEST(TempDir, IsRemovedWhenAnAssertionEndsTheTest) {
  // Static because EXPECT_FATAL_FAILURE runs its statement in a separate function that cannot
  // reach ordinary locals. The failed assertion returns from that function, and this is what
  // destroys the TempDir.
  static fs::path path;
  EXPECT_FATAL_FAILURE(
      {
        vt::TempDir dir;
        path = dir.path();
        dir.write_file("f", "x");
        ASSERT_TRUE(false) << "deliberate";
      },
      "deliberate");
  // Without this an unset path would pass the next check, since an empty path does not exist
  // either.
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(fs::exists(path));
}

// ---- JSON and text helpers ---------------------------------------------------

TEST(JsonHelpers, EqualityIgnoresLayoutAndEscapesButNotOrder) {
  EXPECT_TRUE(vt::json_equal("{ \"a\" : [1, 2],\n \"b\": \"\\u003c\" }\n", R"({"a":[1,2],"b":"<"})"));
  // Member order counts, so tests can pin the order in which the program writes its fields.
  EXPECT_FALSE(vt::json_equal(R"({"a":1,"b":2})", R"({"b":2,"a":1})"));
  EXPECT_FALSE(vt::json_equal(R"({"a":1})", R"({"a":"1"})"));
  // Text that does not parse equals nothing and raises no error.
  EXPECT_FALSE(vt::json_equal("{", "{}"));
  EXPECT_EQ(vt::compact_json(" [ true , null ] ").value(), "[true,null]");
  // Gives the top-level keys in written order; the nested "x" is left out.
  EXPECT_EQ(vt::json_keys(R"({"z":1,"a":{"x":2},"m":3})").value(), (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(vt::json_string_member(R"({"k":"v\"w"})", "k").value(), "v\"w");
  // A member of the wrong type, like a value that is not an object, gives an empty result and no
  // conversion.
  EXPECT_FALSE(vt::json_string_member(R"({"k":1})", "k").has_value());
  EXPECT_FALSE(vt::json_member(R"([1])", "k").has_value());
}

TEST(GraphQLBody, SplitsQueryAndVariables) {
  struct Case {
    const char* body;
    bool ok;
    const char* query;
    const char* variables;
  };
  const Case cases[] = {
      {R"({"query":"query { a }","variables":null})"
       "\n",
       true, "query { a }", "null"},
      {R"j({"query":"q($id: String!)","variables":{"id":"x\u0026y","n":2}})j", true, "q($id: String!)",
       R"({"id":"x&y","n":2})"},
      {R"({"variables":{}})", false, "", ""},
      {R"({"query":1,"variables":{}})", false, "", ""},
      {R"({"query":"q"})", false, "", ""},
      {"not json", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto parsed = vt::parse_graphql_body(c.body);
    ASSERT_EQ(parsed.has_value(), c.ok);
    // A refused body has no value to look into.
    if (!c.ok) continue;
    EXPECT_EQ(parsed->query, c.query);
    EXPECT_EQ(parsed->variables, c.variables);
  }
}

TEST(SplitLines, SplitsAtLineFeeds) {
  using Lines = std::vector<std::string>;
  // A line feed ends a line and does not open a new one: "a\n" is one line, "\n" is one empty
  // line, and empty text has none. A carriage return stays part of its line.
  const std::pair<const char*, Lines> cases[] = {
      {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\n\nb", {"a", "", "b"}}, {"\n", {""}}, {"a\r\nb\n", {"a\r", "b"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(vt::split_lines(text), lines) << text;
}

// ---- FakeGraphQLServer ---------------------------------------------------------

TEST(FakeGraphQLServer, AnswersFromTheScriptInOrderThenSaysItHasNone) {
  vt::FakeGraphQLServer server;
  ASSERT_EQ(server.url(), "http://127.0.0.1:" + std::to_string(server.port()) + "/");
  server.push({vt::Reply::json(R"({"data":{"a":1}})"),
               vt::Reply::json(R"({"errors":[{"message":"Unauthorized"}]})", 401),
               vt::Reply::text(502, "<html>bad gateway</html>", "text/html")});
  httplib::Client client("127.0.0.1", server.port());
  struct Expect {
    int status;
    std::string body_part;
    std::string content_type;
  };
  // Four requests meet three replies. The fourth gets a 500 that names the method and full target,
  // so a test with too short a script shows which request was unexpected.
  const Expect expected[] = {
      {200, R"({"data":{"a":1}})", "application/json"},
      {401, "Unauthorized", "application/json"},
      {502, "<html>bad gateway</html>", "text/html"},
      {500, "no scripted reply left for POST /graphql?x=1", "text/plain; charset=utf-8"},
  };
  for (const auto& e : expected) {
    auto res = client.Post("/graphql?x=1", "{}", "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, e.status);
    EXPECT_NE(res->body.find(e.body_part), std::string::npos) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), e.content_type);
  }
  EXPECT_EQ(server.pending_replies(), 0u);
  EXPECT_EQ(server.request_count(), 4u);
}

TEST(FakeGraphQLServer, RecordsMethodPathHeadersAndBody) {
  vt::FakeGraphQLServer server;
  server.push({vt::Reply::json("{}"), vt::Reply::json("{}")});
  httplib::Client client("127.0.0.1", server.port());
  // Accept is sent twice to show that repeated headers are kept apart and in order.
  httplib::Headers headers{{"x-api-key", "secret"}, {"Accept", "a/b"}, {"Accept", "c/d"}};
  const std::string body =
      R"({"query":"query ($id: String!) { machine(id: $id) { id } }","variables":{"id":"M\u003c1"}})"
      "\n";
  ASSERT_TRUE(client.Post("/", headers, body, "application/json; charset=utf-8"));
  ASSERT_TRUE(client.Get("/page?name=a%20b&name=second&flag"));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& post = requests[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.path, "/");
  EXPECT_EQ(post.body, body);
  EXPECT_EQ(post.header("X-Api-Key"), "secret");
  EXPECT_EQ(post.header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(post.header_values("accept"), (std::vector<std::string>{"a/b", "c/d"}));
  // The HTTP library adds entries such as this one to the headers of a received request; they were
  // never sent and must not be recorded.
  EXPECT_EQ(post.header("REMOTE_ADDR"), "") << "library pseudo header recorded";
  auto gql = server.graphql(0);
  EXPECT_EQ(gql.query, "query ($id: String!) { machine(id: $id) { id } }");
  EXPECT_EQ(gql.variables, R"({"id":"M<1"})");

  const auto& get = requests[1];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.path, "/page");
  // target keeps the query exactly as sent, path drops it, and params holds the decoded values.
  EXPECT_EQ(get.target, "/page?name=a%20b&name=second&flag");
  // For a repeated name, param gives the first value.
  EXPECT_EQ(get.param("name"), "a b");
  EXPECT_EQ(get.params.count("name"), 2u);
  EXPECT_EQ(get.params.count("flag"), 1u);
}

TEST(FakeGraphQLServer, ClosesTheConnectionWithoutAnAnswer) {
  vt::FakeGraphQLServer server;
  server.push({vt::Reply::close_connection(), vt::Reply::json(R"({"data":{}})")});
  httplib::Client client("127.0.0.1", server.port());
  // The server drops the connection after reading the request, so the client gets an error and no
  // status at all.
  auto first = client.Post("/", "{}", "application/json");
  EXPECT_FALSE(first) << "got status " << first->status;
  // The same client has to connect anew, which shows that the drop did not stop the server.
  auto second = client.Post("/", "{}", "application/json");
  ASSERT_TRUE(second) << httplib::to_string(second.error());
  EXPECT_EQ(second->body, R"({"data":{}})");
  // The unanswered request is recorded too.
  EXPECT_EQ(server.request_count(), 2u);
}

TEST(FakeGraphQLServer, HeldRequestsEndWhenTheServerStops) {
  const vt::Reply held[] = {vt::Reply::never_answer(), vt::Reply::json("{}").after(1h)};
  for (const auto& reply : held) {
    auto server = std::make_unique<vt::FakeGraphQLServer>();
    server->push(reply);
    // Written by the client thread and read after join, so it needs no lock.
    httplib::Result result{nullptr, httplib::Error::Unknown};
    // The port is copied because the server object is destroyed while this thread still runs.
    std::thread client_thread([&, port = server->port()] {
      httplib::Client client("127.0.0.1", port);
      // Far longer than the test should take, so the request ends because the server stops and not
      // because the client gives up.
      client.set_read_timeout(600, 0);
      result = client.Post("/", "{}", "application/json");
    });
    // The server may be stopped only once the request has arrived; otherwise nothing would be held
    // and the test would prove nothing.
    ASSERT_TRUE(server->wait_for_requests(1));
    // Destruction must release the held request, without waiting for its one-hour delay or for an
    // answer that never comes.
    server.reset();
    client_thread.join();
    EXPECT_FALSE(result) << "a held request was answered";
  }
}

// ---- TestCertificate and FakeOAuthServer --------------------------------------

TEST(FakeOAuthServer, ServesTheTokenEndpointToAClientTrustingTheCertificate) {
  vt::FakeOAuthServer oauth;
  ASSERT_TRUE(oauth.certificate().valid());
  EXPECT_EQ(oauth.host_port(), "127.0.0.1:" + std::to_string(oauth.port()));
  oauth.push(vt::Reply::json(R"({"access_token":"at","id_token":"it","expires_in":3600})"));

  httplib::SSLClient client("127.0.0.1", oauth.port());
  client.set_ca_cert_path(oauth.cert_path().string());
  // With verification on, a reply also proves that the certificate is valid for the address
  // 127.0.0.1.
  client.enable_server_certificate_verification(true);
  const std::string body =
      R"({"grant_type":"authorization_code","client_id":"cid","code_verifier":"v","code":"c","redirect_uri":"http://localhost:3000"})";
  auto res = client.Post("/oauth/token", body, "application/json");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(vt::json_equal(res->body, R"({"access_token":"at","id_token":"it","expires_in":3600})"));

  // Needs no pushed reply: a path other than the token endpoint gets 404, and the request is still
  // recorded.
  auto other = client.Get("/authorize?x=1");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);

  ASSERT_EQ(oauth.request_count(), 2u);
  auto token_request = oauth.request(0);
  EXPECT_EQ(token_request.method, "POST");
  EXPECT_EQ(token_request.path, "/oauth/token");
  EXPECT_EQ(vt::json_string_member(token_request.body, "grant_type").value(), "authorization_code");
  EXPECT_EQ(oauth.request(1).path, "/authorize");
}

TEST(FakeOAuthServer, ClientWithoutTheCertificateIsRefused) {
  vt::FakeOAuthServer oauth;
  oauth.push(vt::Reply::json("{}"));
  vt::TestCertificate other;  // a different key: trusting it must not help
  httplib::SSLClient client("127.0.0.1", oauth.port());
  client.set_ca_cert_path(other.cert_path().string());
  client.enable_server_certificate_verification(true);
  auto res = client.Post("/oauth/token", "{}", "application/json");
  ASSERT_FALSE(res);
  // The exact error tells a rejected certificate from a server that could not be reached.
  EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
  // The handshake fails first, so no request arrives and the pushed reply stays unused.
  EXPECT_EQ(oauth.request_count(), 0u);
}

TEST(FakeOAuthServer, CurlTrustsItThroughSslCertFileByAddressAndByName) {
  vt::FakeOAuthServer oauth;
  vt::TempDir home;
  // Clients compare the host in the address with the names in the certificate, so it has to cover
  // both forms.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    oauth.push(vt::Reply::json(R"({"id_token":"tok"})"));
    auto env = vt::base_env(home.path());
    // The variable is the only source of trust here, as no certificate option is passed to curl.
    env["SSL_CERT_FILE"] = oauth.cert_path().string();
    vt::RunOptions opts;
    opts.program = "/usr/bin/curl";
    // The noproxy option keeps the request local whatever proxy settings exist, and -d makes it a
    // POST.
    auto r = vt::run_cli(
        {"-sS", "--noproxy", "*", "-H", "Content-Type: application/json", "-d", R"({"grant_type":"refresh_token"})",
         "https://" + host + ":" + std::to_string(oauth.port()) + "/oauth/token"},
        env, opts);
    EXPECT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, R"({"id_token":"tok"})");
  }
  EXPECT_EQ(oauth.request_count(), 2u);
}

// ---- FakeBrowser ----------------------------------------------------------------

TEST(FakeBrowser, FollowsTheLoginUrlAsTheModeSays) {
  struct Case {
    vt::BrowserMode mode;
    int exit_code;
    std::vector<std::string> targets;  // requests expected at the redirect server
  };
  const std::string state = "St-ate_0123456789";
  const std::string code = vt::FakeBrowser::kDefaultCode;
  // Each row lists the requests in the order the redirect server should see them; OpenOnly and
  // Fail send none.
  const Case cases[] = {
      {vt::BrowserMode::Redirect, 0, {"/?code=" + code + "&state=" + state}},
      {vt::BrowserMode::RedirectThenFavicon, 0, {"/?code=" + code + "&state=" + state, "/favicon.ico"}},
      {vt::BrowserMode::WrongState, 0, {"/?code=" + code + "&state=wrong-" + state}},
      {vt::BrowserMode::NoCode, 0, {"/?state=" + state}},
      {vt::BrowserMode::EmptyCode, 0, {"/?code=&state=" + state}},
      {vt::BrowserMode::OpenOnly, 0, {}},
      {vt::BrowserMode::Fail, vt::FakeBrowser::kFailStatus, {}},
  };
  // The address carries state twice. The targets above expect the first value, so a browser that
  // took the last one would send "second".
  const std::string login_url =
      "https://127.0.0.1:9/authorize?response_type=code&client_id=cid"
      "&redirect_uri=http://localhost:3000&scope=openid%20profile&state=" +
      state + "&state=second";
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    vt::FakeGraphQLServer page_server;
    // One page for each expected request, so an extra one would get the server's error reply and
    // break the count below.
    for (size_t i = 0; i < c.targets.size(); ++i) {
      page_server.push(vt::Reply::text(200, "<h1>page " + std::to_string(i) + "</h1>", "text/html"));
    }
    vt::FakeBrowser browser(c.mode);
    // Sends the browser to this test's server in place of the port 3000 named in the login
    // address.
    browser.set_redirect("http://localhost:" + std::to_string(page_server.port()) + "/");
    vt::TempDir home;
    auto env = vt::base_env(home.path());
    env["PATH"] = browser.search_path();
    vt::RunOptions opts;
    opts.program = browser.script_path().string();
    auto r = vt::run_cli({login_url}, env, opts);

    EXPECT_TRUE(r.exited_with(c.exit_code)) << r.describe();
    // The script may return before its requests are done, so the log and the server are read only
    // after this wait.
    ASSERT_TRUE(browser.wait_until_done()) << browser.log();
    // The address is recorded in every mode, even when the browser fails.
    EXPECT_EQ(browser.urls(), std::vector<std::string>{login_url});
    auto received = page_server.requests();
    ASSERT_EQ(received.size(), c.targets.size()) << browser.log();
    for (size_t i = 0; i < received.size(); ++i) {
      EXPECT_EQ(received[i].method, "GET");
      EXPECT_EQ(received[i].target, c.targets[i]);
    }
    auto made = browser.requests();
    ASSERT_EQ(made.size(), c.targets.size());
    // Modes without requests have no page to read.
    if (!made.empty()) {
      EXPECT_EQ(made[0].status, 200);
      EXPECT_EQ(browser.page(0), "<h1>page 0</h1>");
    }
  }
}

TEST(FakeBrowser, IsFoundFirstOnItsSearchPath) {
  vt::FakeBrowser browser;
  vt::TempDir home;
  auto env = vt::base_env(home.path());
  env["PATH"] = browser.search_path();
  // command -v prints the path the shell would run, so a match shows that the fake comes before a
  // real xdg-open installed on the machine.
  auto r = sh("command -v xdg-open", env);
  EXPECT_EQ(r.out, browser.script_path().string() + "\n");
}
