#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "auth/token.hpp"
#include "auth/token_cache.hpp"
#include "auth_test_support.hpp"
#include "platform/json/timestamp.hpp"
#include "support/temp_dir.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using json::Timestamp;

// Keeps the setuid, setgid and sticky bits as well, so a stray one fails the comparisons. A failed
// stat marks the test as failed without stopping it.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class TokenSave : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("XDG_CACHE_HOME", cache_.path().string());
    file_ = cache_ / "vl-oauth-cli" / ".token-abc";
  }

  testing::TempDir cache_;
  test::ScopedEnv env_;
  fs::path file_;
};

TEST_F(TokenSave, WritesTheNineMembersCompactlyWithAFreshExpiry) {
  // The long-past expiry and the hash "old" are there to be overwritten by save.
  OAuthToken t = test::sample_token("auth.example.com", -100000);
  t.ExpiresIn = 3600;
  t.Hash = "old";
  // The two clock readings bracket the save, so the stored expiry must lie between before + 3600
  // and after + 3600 seconds.
  Timestamp before = Timestamp::now_utc();
  ASSERT_TRUE(t.save("abc"));
  Timestamp after = Timestamp::now_utc();

  std::string content = testing::read_file_at(file_);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(content, m,
                       std::regex(R"re(\{"access_token":"access-1","refresh_token":"refresh-1","id_token":"id-1",)re"
                                  R"re("token_type":"Bearer","expires_in":3600,"expires_in_date":"([^"]+)",)re"
                                  R"re("domain":"auth.example.com","client_id":"client-1","hash":"abc"\})re")))
      << content;
  std::string date = m[1];
  // The fraction is optional, has at most nine digits and does not end in zero: .5 passes, .50
  // does not.
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{0,8}[1-9])?(Z|[+-]\d\d:\d\d))")))
      << date;
  auto stamp = Timestamp::parse(date);
  ASSERT_TRUE(stamp) << stamp.error().message();
  EXPECT_LE(before.add_seconds(3600), *stamp);
  EXPECT_LE(*stamp, after.add_seconds(3600));
  EXPECT_EQ(t.Hash, "abc");
  ASSERT_TRUE(t.ExpiresInDate);
  EXPECT_EQ(*t.ExpiresInDate, *stamp);
}

TEST_F(TokenSave, ExpiryIsWrittenInLocalTime) {
  // POSIX TZ strings count offsets westwards, so the sign flips: XYZ-2 is two hours ahead of UTC
  // and is written +02:00.
  const std::pair<const char*, const char*> zones[] = {{"XYZ-2", "+02:00"}, {"ABC+5:30", "-05:30"}, {"UTC0", "Z"}};
  for (const auto& [tz, suffix] : zones) {
    test::ScopedEnv tz_env;
    tz_env.set("TZ", tz);
    ::tzset();
    OAuthToken t = test::sample_token("d", 0);
    ASSERT_TRUE(t.save("abc"));
    std::string content = testing::read_file_at(file_);
    std::string tail = std::string(suffix) + "\",\"domain\"";
    EXPECT_NE(content.find(tail), std::string::npos) << tz << ": " << content;
  }
  ::tzset();
}

TEST_F(TokenSave, CreatesOwnerOnlyFileAndDirectories) {
  env_.set("XDG_CACHE_HOME", (cache_ / "new" / "cache").string());
  // With the umask at 0, the modes found are the ones that were asked for. A mask of 077 would
  // turn even 0666 into 0600 and hide the difference.
  OAuthToken t = test::sample_token("d", 0);
  ::umask(0);
  ASSERT_TRUE(t.save("abc"));
  ::umask(022);
  fs::path dir = cache_ / "new" / "cache" / "vl-oauth-cli";
  // Missing parent directories must be private too, not just the token folder.
  EXPECT_EQ(mode_of(cache_ / "new"), 0700u);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / ".token-abc"), 0600u);
}

TEST_F(TokenSave, ExistingWorldReadableFileBecomesOwnerOnly) {
  // The mode passed to open applies only to a file it creates, so rewriting this one in place
  // would leave it at 0644.
  testing::write_file_at(file_, "old", 0644);
  OAuthToken t = test::sample_token("d", 0);
  ASSERT_TRUE(t.save("abc"));
  EXPECT_EQ(mode_of(file_), 0600u);
}

TEST_F(TokenSave, ReplacesTheFileAtomically) {
  testing::write_file_at(file_, std::string(5000, 'x'), 0600);
  // A reader that opened the old file keeps seeing it whole: the new content
  // arrives in a new file that is renamed over the old one.
  std::ifstream old_reader(file_);
  OAuthToken t = test::sample_token("d", 0);
  ASSERT_TRUE(t.save("abc"));
  // The stream was opened before the save but is read only now, so truncating the old file in
  // place would show up here.
  std::string old_content((std::istreambuf_iterator<char>(old_reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old_content, std::string(5000, 'x'));
  EXPECT_EQ(testing::read_file_at(file_).rfind("{\"access_token\":", 0), 0u);
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file_.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(TokenSave, SavingAgainMovesTheExpiryForward) {
  OAuthToken t = test::sample_token("d", 0);
  t.ExpiresIn = 60;
  ASSERT_TRUE(t.save("abc"));
  Timestamp first = *t.ExpiresInDate;
  t.ExpiresIn = 120;
  ASSERT_TRUE(t.save("abc"));
  // Each save counts from its own current time, so going from 60 to 120 seconds moves the expiry
  // by at least 60.
  EXPECT_GE(*t.ExpiresInDate, first.add_seconds(60));
}

TEST_F(TokenSave, UnwritableDirectoryIsReportedAsOpenFailure) {
  // The cache "directory" is a regular file, so nothing can be created in it.
  testing::write_file_at(cache_ / "blocker", "", 0600);
  env_.set("XDG_CACHE_HOME", (cache_ / "blocker").string());
  OAuthToken t = test::sample_token("d", 0);
  auto st = t.save("abc");
  ASSERT_FALSE(st);
  // Only the start of the message is compared, leaving the rest of the path and the reason open.
  // The underlying error must also be available through cause().
  EXPECT_EQ(st.error().message().rfind("open oauth token file open " + (cache_ / "blocker").string(), 0), 0u)
      << st.error().message();
  ASSERT_NE(st.error().cause(), nullptr);
}

}  // namespace
}  // namespace vl::auth
