/*
 * Checks how the token path is chosen from environment variables and how paths are cleaned as
 * text. The second table isolates the cleaning that also shows in the first, where /a//b/./c/
 * becomes /a/b/c.
 */
#include "auth/token_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "auth_test_support.hpp"

namespace vl::auth {
namespace {

using test::ScopedEnv;

struct PathCase {
  std::optional<std::string> xdg, home, tmpdir;
  std::string want;
};

TEST(TokenPath, FollowsCacheThenTempDirectoryRules) {
  const std::string file = "/vl-oauth-cli/.token-abc";
  // An empty variable counts as unset. The order is XDG_CACHE_HOME, HOME with .cache added,
  // TMPDIR, then /tmp.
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
    // Each case sets all three variables, so the surrounding environment cannot decide the result.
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
  // A rooted path drops a leading .. while a relative one keeps what it cannot cancel: a/../..
  // leaves a single ..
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
