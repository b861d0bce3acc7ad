#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "auth/token.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_endpoint.hpp"
#include "auth_test_support.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/net/http_client.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

const char* k_renewed = R"({"access_token":"access-2","id_token":"id-2","expires_in":7200,"refresh_token":"refresh-2",)"
                        R"("scope":"openid","token_type":"ignored"})";

// The configuration hash the tests' token files are named by.
const std::string kHash = "0123456789abcdef0123456789abcdef";

// A token cache in a scratch directory and the OAuth domain as an HTTPS
// fake trusted through SSL_CERT_FILE.
class TokenCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.certificate().valid());
    env_.set("XDG_CACHE_HOME", cache_.path().string());
    env_.set("SSL_CERT_FILE", server_.cert_path().string());
    path_ = cache_ / "vl-oauth-cli" / (".token-" + kHash);
  }

  // The configuration the token files belong to: the fake domain.
  [[nodiscard]] TokenOwner owner() const { return {kHash, server_.host_port(), "client-1"}; }
  std::optional<OAuthToken> load() const { return loadTokenFromFile(owner()); }

  // A token of this configuration expiring `seconds_left` from now.
  [[nodiscard]] OAuthToken token(int64_t seconds_left) const {
    OAuthToken t = test::sample_token(server_.host_port(), seconds_left);
    t.Hash = kHash;
    return t;
  }

  // Writes a token expiring `seconds_left` from now as the file of kHash.
  OAuthToken write_token(int64_t seconds_left) {
    OAuthToken t = token(seconds_left);
    test::write_token_file(kHash, encode_token(t));
    return t;
  }

  testing::TempDir cache_;
  testing::FakeOAuthServer server_;
  test::ScopedEnv env_;
  fs::path path_;
};

TEST_F(TokenCache, MissingFileGivesNoTokenAndCreatesNothing) {
  test::LogCapture log;
  EXPECT_FALSE(load().has_value());
  EXPECT_TRUE(log.has_message("open file")) << log.text();
  EXPECT_NE(log.text().find("No such file or directory"), std::string::npos) << log.text();
  EXPECT_FALSE(fs::exists(cache_ / "vl-oauth-cli"));
}

struct BadFileCase {
  std::string content;
  std::string logged;
};

TEST_F(TokenCache, UnusableFilesAreDeleted) {
  const BadFileCase cases[] = {
      {"{}", "check file"},  // names no hash, no domain to renew at
      {"not json", "parse file"},
      {R"({"id_token":"x","expires_in_date":"yesterday"})", "parse file"},
      {R"({"id_token":"x","expires_in":"12"})", "parse file"},
      {R"({"id_token":"x"} trailing)", "parse file"},
  };
  for (const auto& c : cases) {
    test::write_token_file(kHash, c.content);
    test::LogCapture log;
    EXPECT_FALSE(load().has_value()) << c.content;
    EXPECT_TRUE(log.has_message(c.logged)) << c.content << "\n" << log.text();
    EXPECT_FALSE(fs::exists(path_)) << c.content;
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(TokenCache, UnreadableFileIsDeleted) {
  // Far larger than any token file: reading stops with an error.
  testing::write_file_at(path_, std::string(3 << 20, ' '), 0600);
  test::LogCapture log;
  EXPECT_FALSE(load().has_value());
  EXPECT_TRUE(log.has_message("read file")) << log.text();
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TokenCache, TokenWithMoreThanFiveMinutesLeftIsUsedAsIs) {
  OAuthToken written = write_token(5 * 60 + 1);
  auto got = load();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->IDToken, "id-1");
  EXPECT_EQ(got->ExpiresInDate, written.ExpiresInDate);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(TokenCache, TokenWithLessThanFiveMinutesLeftIsRenewedAndSaved) {
  write_token(5 * 60 - 1);
  server_.push(Reply::json(k_renewed));
  test::LogCapture log;
  json::Timestamp before = json::Timestamp::now_utc();
  auto got = load();
  ASSERT_TRUE(got.has_value()) << log.text();
  EXPECT_EQ(got->IDToken, "id-2");
  EXPECT_EQ(got->AccessToken, "access-2");
  EXPECT_EQ(got->RefreshToken, "refresh-2");
  EXPECT_EQ(got->ExpiresIn, 7200);
  EXPECT_EQ(got->TokenType, "Bearer");  // kept from the file
  EXPECT_EQ(got->Domain, server_.host_port());
  EXPECT_GE(*got->ExpiresInDate, before.add_seconds(7200));

  ASSERT_EQ(server_.request_count(), 1u);
  auto req = server_.request(0);
  EXPECT_EQ(req.path, "/oauth/token");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.body, R"({"grant_type":"refresh_token","refresh_token":"refresh-1","client_id":"client-1"})");

  auto reread = decode_token(testing::read_file_at(path_));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->IDToken, "id-2");
  EXPECT_EQ(reread->Hash, kHash);
  // The file holds secrets: none of its values reach the log.
  for (const char* secret : {"access-1", "refresh-1", "id-1", "access-2", "refresh-2", "id-2"}) {
    EXPECT_EQ(log.text().find(secret), std::string::npos) << secret;
  }
}

// A server may leave the refresh token out of a renewal to keep it as it
// was: the one held stays, in memory and in the file.
TEST_F(TokenCache, RefreshAnswerWithoutRefreshTokenKeepsTheOldOne) {
  for (const char* answer : {R"({"access_token":"a2","id_token":"i2","expires_in":60})",
                             R"({"access_token":"a2","id_token":"i2","expires_in":60,"refresh_token":""})"}) {
    write_token(-10);
    server_.push(Reply::json(answer));
    auto got = load();
    ASSERT_TRUE(got.has_value()) << answer;
    EXPECT_EQ(got->RefreshToken, "refresh-1") << answer;
    auto reread = decode_token(testing::read_file_at(path_));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->RefreshToken, "refresh-1") << answer;
    EXPECT_EQ(reread->IDToken, "i2");
  }
}

struct ForeignFileCase {
  std::string what;
  std::function<void(OAuthToken&)> change;
};

// A planted file steers nothing: whatever its hash, domain or client id
// say, it is not used, no refresh leaves, the file that was read is the one
// deleted and nothing is written or deleted where its hash points.
TEST_F(TokenCache, FileOfAnotherConfigurationIsNotUsed) {
  const fs::path victim = cache_ / "victim.txt";
  const ForeignFileCase cases[] = {
      {"hash climbing out", [](OAuthToken& t) { t.Hash = "/../../victim.txt"; }},
      {"hash of another file", [](OAuthToken& t) { t.Hash = "fedcba9876543210fedcba9876543210"; }},
      {"hash in upper case", [](OAuthToken& t) { t.Hash = "0123456789ABCDEF0123456789ABCDEF"; }},
      {"no hash", [](OAuthToken& t) { t.Hash = ""; }},
      {"foreign domain", [](OAuthToken& t) { t.Domain = "127.0.0.1:1"; }},
      {"foreign client id", [](OAuthToken& t) { t.ClientID = "client-2"; }},
  };
  for (const auto& c : cases) {
    for (int64_t left : {3600, -10}) {  // usable as it is, and due for renewal
      testing::write_file_at(victim, "keep", 0600);
      OAuthToken t = token(left);
      c.change(t);
      test::write_token_file(kHash, encode_token(t));
      test::LogCapture log;
      EXPECT_FALSE(load().has_value()) << c.what;
      EXPECT_TRUE(log.has_message("check file")) << c.what << "\n" << log.text();
      EXPECT_FALSE(fs::exists(path_)) << c.what;
      EXPECT_EQ(testing::read_file_at(victim), "keep") << c.what;
    }
  }
  // The refresh a planted file asks for goes nowhere, and the configured
  // domain is not asked either.
  EXPECT_EQ(server_.request_count(), 0u);

  // A token in memory whose hash points elsewhere deletes nothing there.
  OAuthToken planted = token(3600);
  planted.Hash = "/../../victim.txt";
  server_.push(Reply::json(R"({"error":"invalid_grant"})", 403));
  planted.Invalidate();
  EXPECT_EQ(testing::read_file_at(victim), "keep");
}

struct FolderCase {
  std::string name;
  mode_t mode;
  bool linked;  // the token folder is a link to the folder
  bool usable;
};

// The token folder, wherever a link leads, must be the user's own and
// writable by nobody else; otherwise a token there counts as absent and
// nothing is written there. Checked as an ordinary user, since root
// ignores permissions.
TEST_F(TokenCache, FolderOthersCanWriteIsNotUsed) {
  const FolderCase cases[] = {
      {"linked-open", 0777, true, false}, {"linked-sticky", 01777, true, false}, {"linked-group", 0770, true, false},
      {"open", 0777, false, false},       {"linked-private", 0700, true, true},
  };
  testing::give_to_worker(cache_.path().string());
  for (const auto& c : cases) {
    const fs::path xdg = cache_ / c.name;
    const fs::path target = c.linked ? cache_ / (c.name + "-target") : xdg / "vl-oauth-cli";
    fs::create_directories(xdg);
    fs::create_directories(target);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    if (c.linked) fs::create_directory_symlink(target, xdg / "vl-oauth-cli");
    const fs::path file = target / (".token-" + kHash);
    const std::string content = encode_token(token(3600));
    testing::write_file_at(file, content, 0600);
    for (const fs::path& p : {xdg, target, file}) testing::give_to_worker(p.string());
    env_.set("XDG_CACHE_HOME", xdg.string());

    const std::string result = testing::run_unprivileged([&] {
      auto got = load();
      OAuthToken fresh = token(3600);
      auto saved = fresh.save(kHash);
      return std::string(got ? "loaded" : "absent") + "|" + (saved ? "saved" : saved.error().message());
    });
    if (c.usable) {
      EXPECT_EQ(result, "loaded|saved") << c.name;
      continue;
    }
    const std::string folder = (xdg / "vl-oauth-cli").string();
    EXPECT_EQ(result, fmt::format("absent|open oauth token file folder {}: writable by group or others (mode {:o})",
                                  folder, c.mode))
        << c.name;
    // Left as it was: not deleted, not replaced, nothing beside it.
    EXPECT_EQ(testing::read_file_at(file), content) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1) << c.name;
  }
}

// The token file itself is never read through a link.
TEST_F(TokenCache, LinkedTokenFileIsNotRead) {
  const fs::path elsewhere = cache_ / "elsewhere";
  testing::write_file_at(elsewhere, encode_token(token(3600)), 0600);
  fs::create_directories(path_.parent_path());
  fs::create_symlink(elsewhere, path_);
  test::LogCapture log;
  EXPECT_FALSE(load().has_value());
  EXPECT_TRUE(log.has_message("open file")) << log.text();
  EXPECT_TRUE(fs::exists(elsewhere));
}

// Something other than a regular file in the token file's place (a FIFO
// would block a reading open until a writer came) is neither waited on nor
// removed, and gives no token.
TEST_F(TokenCache, WhatIsNotARegularFileIsLeftAloneWithoutWaiting) {
  const std::pair<std::string, std::function<int(const char*)>> cases[] = {
      {"FIFO", [](const char* p) { return ::mkfifo(p, 0600); }},
      {"folder", [](const char* p) { return ::mkdir(p, 0700); }},
  };
  fs::create_directories(path_.parent_path());
  for (const auto& [name, make] : cases) {
    ASSERT_EQ(make(path_.c_str()), 0) << name;
    test::LogCapture log;
    auto pending = std::async(std::launch::async, [this] { return std::pair(load(), peek_token_file(owner())); });
    if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "reading the token file waits on the " << name;
      // A writer that comes and goes releases a reader blocked on a FIFO.
      int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    auto [loaded, peeked] = pending.get();
    EXPECT_FALSE(loaded.has_value()) << name;
    EXPECT_FALSE(peeked.has_value()) << name;
    EXPECT_TRUE(log.has_message("open file")) << name << "\n" << log.text();
    EXPECT_NE(log.text().find("not a regular file"), std::string::npos) << name << "\n" << log.text();
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0) << name;
    EXPECT_EQ(S_ISFIFO(st.st_mode), name == "FIFO");
    EXPECT_EQ(S_ISDIR(st.st_mode), name == "folder");
    fs::remove(path_);
  }
}

// A look at the file changes nothing: not an unusable file, not an expired
// token, and it sends nothing.
TEST_F(TokenCache, PeekReturnsTheFileAsItStands) {
  OAuthToken expired = write_token(-10);
  test::LogCapture log;
  auto peeked = peek_token_file(owner());
  ASSERT_TRUE(peeked.has_value());
  EXPECT_EQ(peeked->IDToken, expired.IDToken);
  EXPECT_TRUE(peeked->Expired());
  EXPECT_EQ(server_.request_count(), 0u);

  for (const std::string& content :
       {std::string("not json"), encode_token(test::sample_token("other.example", 3600))}) {
    testing::write_file_at(path_, content, 0600);
    EXPECT_FALSE(peek_token_file(owner()).has_value()) << content;
    EXPECT_EQ(testing::read_file_at(path_), content);
  }
  EXPECT_EQ(log.text(), "");
}

TEST_F(TokenCache, RefusedRefreshDeletesTheFile) {
  write_token(-10);
  server_.push(
      Reply::json(R"({"error":"invalid_grant","error_description":"Unknown or invalid refresh token."})", 401));
  test::LogCapture log;
  EXPECT_FALSE(load().has_value());
  EXPECT_TRUE(log.has_message("refresh token"));
  EXPECT_NE(log.text().find("Oauth status code 401: invalid_grant"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("Unknown or invalid refresh token."), std::string::npos) << log.text();
  EXPECT_FALSE(fs::exists(path_));
}

// A refresh without a refresh token can only be refused: none is sent, and
// the token counts as gone, so that the browser login follows at once.
TEST_F(TokenCache, TokenWithoutRefreshTokenIsNotSentForRenewal) {
  OAuthToken t = token(-10);
  t.RefreshToken = "";
  test::write_token_file(kHash, encode_token(t));
  test::LogCapture log;
  EXPECT_FALSE(load().has_value());
  EXPECT_TRUE(log.has_message("refresh token")) << log.text();
  EXPECT_NE(log.text().find("the token has no refresh token to renew it with"), std::string::npos) << log.text();
  EXPECT_FALSE(fs::exists(path_));

  t.ExpiresInDate = json::Timestamp::now_utc().add_seconds(3600);
  test::write_token_file(kHash, encode_token(t));
  t.Invalidate();
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(server_.request_count(), 0u);
}

// A lifetime too long for a time stamp once overflowed into a date before
// year 0, which the next run could not read: it deleted the file, and the
// refresh token with it.
TEST_F(TokenCache, HugeLifetimeIsClampedAndTheFileReadsBack) {
  for (const char* expires_in : {"9223372036854775807", "-9223372036854775808"}) {
    write_token(-10);
    server_.push(Reply::json(std::string(R"({"access_token":"a2","id_token":"i2","refresh_token":"r2","expires_in":)") +
                             expires_in + "}"));
    json::Timestamp before = json::Timestamp::now_utc();
    auto got = load();
    ASSERT_TRUE(got.has_value()) << expires_in;
    const bool huge = expires_in[0] != '-';
    EXPECT_EQ(got->ExpiresIn, huge ? kMaxTokenLifetimeSeconds : 0) << expires_in;
    auto reread = decode_token(testing::read_file_at(path_));
    ASSERT_TRUE(reread) << expires_in << ": " << reread.error().message();
    ASSERT_TRUE(reread->ExpiresInDate.has_value());
    EXPECT_GE(*reread->ExpiresInDate, before.add_seconds(huge ? kMaxTokenLifetimeSeconds : 0)) << expires_in;
    EXPECT_EQ(reread->RefreshToken, "r2");
  }
  // The file of the long-lived token is used by the next run as it is.
  write_token(-10);
  server_.push(Reply::json(R"({"id_token":"i3","refresh_token":"r3","expires_in":9223372036854775807})"));
  ASSERT_TRUE(load().has_value());
  const size_t sent = server_.request_count();
  auto again = load();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->IDToken, "i3");
  EXPECT_EQ(server_.request_count(), sent);
}

// A token near the token file's limit is saved and read back whole.
TEST_F(TokenCache, LargeTokenWithinTheFileLimitIsKeptAndReadBack) {
  write_token(-10);
  const std::string id(150000, '<');  // 900 kB in the file
  server_.push(Reply::json(R"({"id_token":")" + id + R"(","refresh_token":"r2","expires_in":3600})"));
  ASSERT_TRUE(load().has_value());
  auto again = load();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->IDToken, id);
}

struct RefreshFailure {
  Reply reply;
  std::string error;
};

TEST_F(TokenCache, RefreshFailuresLeaveTheTokenUnchanged) {
  const RefreshFailure cases[] = {
      {Reply::json(R"({"error":"invalid_grant"})", 403), "Oauth status code 403: invalid_grant"},
      {Reply::json(R"({"message":"down"})", 503), "Oauth status code 503: "},
      {Reply::text(200, "<html>oops</html>"), "invalid character '<' looking for beginning of value"},
      {Reply::text(502, ""), "unexpected end of JSON input"},
      {Reply::json(R"({"error":"x\nError: forged second line"})", 403),
       "Oauth status code 403: x\\x0aError: forged second line"},
      {Reply::json(R"({"id_token":"a\r\nX-Forged: 1","refresh_token":"r","expires_in":60})"),
       "the token endpoint's answer cannot be used: its id_token holds a byte that an HTTP header cannot carry "
       "(0x0d at offset 1)"},
      {Reply::json(R"({"id_token":"i","refresh_token":"r\n","expires_in":60})"),
       "the token endpoint's answer cannot be used: its refresh_token holds a byte that an HTTP header cannot "
       "carry (0x0a at offset 1)"},
      {Reply::json(R"({"id_token":")" + std::string(200000, '>') + R"(","expires_in":60})"),
       "the token endpoint's answer cannot be used: its token file would take 1200"},
  };
  for (const auto& c : cases) {
    OAuthToken t = test::sample_token(server_.host_port(), -10);
    const OAuthToken before = t;
    server_.push(c.reply);
    auto st = t.refresh();
    ASSERT_FALSE(st) << c.error;
    if (c.error.ends_with("would take 1200")) {
      EXPECT_EQ(st.error().message().rfind(c.error, 0), 0u) << st.error().message();
    } else {
      EXPECT_EQ(st.error().message(), c.error);
    }
    EXPECT_EQ(t.IDToken, before.IDToken);
    EXPECT_EQ(t.RefreshToken, before.RefreshToken);
    EXPECT_EQ(t.ExpiresInDate, before.ExpiresInDate);
  }
}

TEST_F(TokenCache, UnreachableDomainGivesTheTransportError) {
  OAuthToken t = test::sample_token("127.0.0.1:1", -10);
  auto st = t.refresh();
  ASSERT_FALSE(st);
  ASSERT_NE(st.error().as<net::TransportError>(), nullptr) << st.error().message();
  EXPECT_EQ(st.error().message().rfind("Post \"https://127.0.0.1:1/oauth/token\": ", 0), 0u);
}

TEST_F(TokenCache, ExpiryUsesAFiveMinuteMargin) {
  const std::pair<int64_t, bool> cases[] = {{-3600, true}, {0, true}, {299, true}, {301, false}, {86400, false}};
  for (const auto& [left, expired] : cases) {
    EXPECT_EQ(test::sample_token("d", left).Expired(), expired) << left;
  }
  OAuthToken no_date;
  EXPECT_TRUE(no_date.Expired());
}

TEST_F(TokenCache, InvalidateKeepsARenewedToken) {
  OAuthToken t = write_token(3600);
  server_.push(Reply::json(k_renewed));
  t.Invalidate();
  EXPECT_EQ(t.IDToken, "id-2");
  auto got = load();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->IDToken, "id-2");
}

TEST_F(TokenCache, InvalidateDeletesTheFileWhenRenewalFails) {
  OAuthToken t = write_token(3600);
  server_.push(Reply::json(R"({"error":"invalid_grant"})", 403));
  t.Invalidate();
  EXPECT_EQ(t.IDToken, "id-1");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TokenCache, RenewedTokenIsUsableWhenItCannotBeSaved) {
  OAuthToken t = token(-10);
  testing::write_file_at(cache_ / "blocker", "", 0600);
  env_.set("XDG_CACHE_HOME", (cache_ / "blocker").string());
  server_.push(Reply::json(k_renewed));
  test::LogCapture log;
  ASSERT_TRUE(t.refresh());
  EXPECT_EQ(t.IDToken, "id-2");
  EXPECT_TRUE(log.has_message("saving access token")) << log.text();
}

using test::ScopedEnv;

struct PathCase {
  std::optional<std::string> xdg, home, tmpdir;
  std::string want;
};

TEST(TokenPath, FollowsCacheThenTempDirectoryRules) {
  const std::string file = "/vl-oauth-cli/.token-abc";
  const PathCase cases[] = {
      {"/xdg", "/home/u", "/tmpd", "/xdg" + file},
      {std::nullopt, "/srv/op", "/tmpd", "/srv/op/.cache" + file},
      {"", "/srv/op", std::nullopt, "/srv/op/.cache" + file},
      {"", "", "/tmpd", "/tmpd" + file},
      {std::nullopt, std::nullopt, "/tmpd", "/tmpd" + file},
      {"", "", std::nullopt, "/tmp" + file},
      {"", "", "", "/tmp" + file},
      {"/a//b/./c/", "/h", std::nullopt, "/a/b/c" + file},
      {"/a/b/../c", "/h", std::nullopt, "/a/c" + file},
      {std::nullopt, "/home/u/", std::nullopt, "/home/u/.cache" + file},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("XDG_CACHE_HOME", c.xdg);
    env.set("HOME", c.home);
    env.set("TMPDIR", c.tmpdir);
    EXPECT_EQ(getTokenPath("abc"), c.want)
        << "XDG_CACHE_HOME=" << c.xdg.value_or("<unset>") << " HOME=" << c.home.value_or("<unset>")
        << " TMPDIR=" << c.tmpdir.value_or("<unset>");
  }
}

TEST(TokenPath, CleansLexically) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "."},
      {"/", "/"},
      {"//a///b//", "/a/b"},
      {"a/./b/.", "a/b"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../../x", "../../x"},
      {"a/b/../../..", ".."},
      {"/a/b/c/../../d", "/a/d"},
      {"./", "."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clean_path(in), want) << in;
}

}  // namespace
}  // namespace vl::auth
