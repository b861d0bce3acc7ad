/*
 * Takes the lock that guards a token file and checks who gets it, how long a second taker waits
 * and what happens when no lock can be had. TokenFileLock::take has three outcomes here: a held
 * lock, an error once the waiting limit has passed, and a success whose held() is false because
 * locking was impossible. The tests therefore look at the result first and at held() separately.
 * Cases that depend on folder permissions hand the paths over with give_to_worker and then call
 * take inside run_unprivileged.
 */
#include "auth/token_lock.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "auth_test_support.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TokenLock : public ::testing::Test {
 protected:
  // Builds the path only. The folder does not exist yet, so the first test also covers its
  // creation with mode 0700.
  void SetUp() override { token_path_ = (dir_ / "vl-oauth-cli" / ".token-0123456789abcdef0123456789abcdef").string(); }

  testing::TempDir dir_;
  std::string token_path_;
};

TEST_F(TokenLock, LockFileLiesBesideTheTokenFileOwnerOnly) {
  auto lock = TokenFileLock::take(token_path_, 1s);
  ASSERT_TRUE(lock) << lock.error().message();
  EXPECT_TRUE(lock->held());
  EXPECT_EQ(lock_path_of(token_path_), token_path_ + ".lock");
  struct stat st {};
  ASSERT_EQ(::stat((token_path_ + ".lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_ / "vl-oauth-cli").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Locking creates no token file.
  EXPECT_FALSE(fs::exists(token_path_));
}

// flock conflicts between two opens of the file even in one process, which
// stands in here for a second run of the program.
TEST_F(TokenLock, SecondTakerWaitsUpToItsLimitAndGetsTheLockOnceReleased) {
  // Declared outside the block so that the lock outlives `taken`, which is left moved-from; the
  // reset() further down is what ends it.
  std::optional<TokenFileLock> first;
  {
    auto taken = TokenFileLock::take(token_path_, 1s);
    ASSERT_TRUE(taken);
    first.emplace(std::move(*taken));
  }
  test::LogCapture log;
  auto second = TokenFileLock::take(token_path_, 50ms);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "login timed out: another run of the program was still logging in after 50ms");
  EXPECT_TRUE(log.has_message("Waiting for another run's login")) << log.text();

  first.reset();
  auto third = TokenFileLock::take(token_path_, 50ms);
  ASSERT_TRUE(third) << third.error().message();
  EXPECT_TRUE(third->held());
  // Moving the lock keeps it held: another taker still has to wait.
  TokenFileLock moved = std::move(*third);
  EXPECT_FALSE(TokenFileLock::take(token_path_, 10ms));
}

// Where no lock can be had, the run goes on unguarded rather than failing.
TEST_F(TokenLock, LockThatCannotBeHadGivesNoLockAndNoError) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& folder, const std::string& lock_path)> prepare;
    std::string logged;
  };
  // Each case puts one obstacle in place and names part of the reason expected in the log. The
  // link does not form a loop: its text is the system's message for ELOOP, which open also gives
  // for a link it was told not to follow.
  const Case cases[] = {
      {"lock path is a folder", [](const fs::path&, const std::string& p) { fs::create_directories(p); },
       "Is a directory"},
      {"lock path is a FIFO", [](const fs::path&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"lock path is a link", [](const fs::path& f, const std::string& p) { fs::create_symlink(f / "elsewhere", p); },
       "Too many levels of symbolic links"},
      {"folder others can write", [](const fs::path& f, const std::string&) { fs::permissions(f, fs::perms::all); },
       "writable by group or others"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, since the obstacles are left in place.
    testing::TempDir dir;
    const fs::path folder = dir / "vl-oauth-cli";
    // The mode given here depends on the umask, so it is set to 0700 right after; a group-writable
    // folder would fail every case for the reason of the last one.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    const std::string token_path = (folder / ".token-0123456789abcdef0123456789abcdef").string();
    c.prepare(folder, token_path + ".lock");
    test::LogCapture log;
    auto lock = TokenFileLock::take(token_path, 1s);
    ASSERT_TRUE(lock) << c.name << ": " << lock.error().message();
    EXPECT_FALSE(lock->held()) << c.name;
    EXPECT_TRUE(log.has_message("lock token file")) << c.name << "\n" << log.text();
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << "\n" << log.text();
    // Creating the lock file through the link would have made its target appear.
    EXPECT_FALSE(fs::exists(folder / "elsewhere")) << c.name;
  }
}

TEST_F(TokenLock, ReadOnlyFolderGivesNoLockAndNoError) {
  const fs::path folder = dir_ / "vl-oauth-cli";
  fs::create_directories(folder);
  testing::give_to_worker(dir_.path().string());
  testing::give_to_worker(folder.string());
  // Mode 0500 lets the owner list and enter the folder but create nothing in it. Root would ignore
  // that, hence the unprivileged run.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  const std::string result = testing::run_unprivileged([&] {
    test::LogCapture log;
    auto lock = TokenFileLock::take(token_path_, 1s);
    if (!lock) return "error: " + lock.error().message();
    return std::string(lock->held() ? "held" : "unlocked") + (log.has_message("lock token file") ? " logged" : "");
  });
  EXPECT_EQ(result, "unlocked logged");
  EXPECT_FALSE(fs::exists(token_path_ + ".lock"));
}

// An existing lock file serves even where nothing can be created any more.
TEST_F(TokenLock, ExistingLockFileInAReadOnlyFolderIsUsed) {
  const fs::path folder = dir_ / "vl-oauth-cli";
  fs::create_directories(folder);
  // The file has to be made before the folder loses its write permission. Opening a file that
  // exists needs no write access to its folder.
  testing::write_file_at(token_path_ + ".lock", "", 0600);
  for (const auto& p : {dir_.path().string(), folder.string(), token_path_ + ".lock"}) testing::give_to_worker(p);
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  const std::string result = testing::run_unprivileged([&] {
    auto lock = TokenFileLock::take(token_path_, 1s);
    if (!lock) return "error: " + lock.error().message();
    return std::string(lock->held() ? "held" : "unlocked");
  });
  EXPECT_EQ(result, "held");
}

}  // namespace
}  // namespace vl::auth
