// Writing the configuration file on behalf of `configure`, and reading it
// back in a later run.

#include "cli/service.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace vl::cli {
namespace {

// Saves settings through a Service and checks the file's text, its permissions and the errors for
// unusable names. A test binds a root command first, then calls readConfig, then SaveConfig. The
// file is .vl-mendora-cli.yml in the home directory passed to NewService, unless --config names
// another.
std::unique_ptr<cmdline::Command> bound_root(Service& svc) {
  auto root = std::make_unique<cmdline::Command>("vl-mendora-cli", "Mendora CLI client");
  svc.BindRootCmd(*root);
  return root;
}

TEST(SaveConfig, WritesSortedYamlOwnerOnlyAndReadsItBack) {
  vl::testing::TempDir home;
  StringOutput out;
  auto svc = NewService(out, home.path().string());
  auto root = bound_root(*svc);
  ASSERT_TRUE(svc->readConfig());
  svc->Config = {"https://h.example/", "d.example", "client", "12345", ""};
  ASSERT_TRUE(svc->SaveConfig());

  const auto path = home.path() / ".vl-mendora-cli.yml";
  // Keys are sorted by name. The id and the empty key are quoted because plain YAML would read
  // them as a number and as null.
  EXPECT_EQ(home.read_file(path),
            "api-host: https://h.example/\napi-key: \"\"\ncustomer-id: \"12345\"\noauth-client-id: client\n"
            "oauth-domain: d.example\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, leaving read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new service has none of the values in memory, so they can only come from the file.
  auto again = NewService(out, home.path().string());
  auto root2 = bound_root(*again);
  ASSERT_TRUE(again->readConfig());
  EXPECT_EQ(again->Config.ApiHost, "https://h.example/");
  EXPECT_EQ(again->Config.CustomerID, "12345");
  EXPECT_EQ(again->Config.APIKey, "");
}

TEST(SaveConfig, ExtensionRules) {
  vl::testing::TempDir home;
  struct Case {
    std::string file;
    std::string error;  // empty: success
  };
  // A trailing dot counts as no extension, so "conf." fails like "conf".
  const Case cases[] = {
      {"conf", "Filename: " + (home.path() / "conf").string() + " requires valid extension."},
      {"conf.", "Filename: " + (home.path() / "conf.").string() + " requires valid extension."},
      {"conf.ini", "Unsupported Config Type \"ini\""},
      {"conf.json", ""},
  };
  for (const auto& c : cases) {
    // The content is YAML whatever the name: reading accepts it in each case, and only saving
    // depends on the extension.
    const auto path = home.write_file(c.file, "customer-id: c\n");
    StringOutput out;
    auto svc = NewService(out, home.path().string());
    auto root = bound_root(*svc);
    ASSERT_EQ(cmdline::Execute(*root, {"--config", path.string()}, out, out).has_value(), true);
    // The hook reads the file given with --config when a command runs.
    ASSERT_TRUE(svc->readConfig()) << c.file;
    auto saved = svc->SaveConfig();
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << saved.error().message();
      EXPECT_NE(home.read_file(path).find("\"customer-id\": \"c\""), std::string::npos) << home.read_file(path);
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace vl::cli
