// The executable copied into an installed layout (bin/ and, by default,
// lib/vl-mendora-cli/) finds its network modules there, and says where it
// looked when one is missing.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

class InstallLayoutTest : public CliTest {
 protected:
  InstallLayoutTest() {
    fs::create_directories(prefix_ / "bin");
    fs::copy_file(testing::cli_path(), exe());
  }

  fs::path exe() const { return prefix_ / "bin/vl-mendora-cli"; }
  // Where the build installs the module, relative to the executable.
  fs::path module(const std::string& file = "vl-mendora-net.so") const {
    return (prefix_ / "bin" / VL_NET_INSTALLED_MODULE_DIR / file).lexically_normal();
  }
  fs::path login_module() const { return module("vl-mendora-login.so"); }

  // Lists machines through the copied executable, run from another folder.
  testing::RunResult list_machines() const {
    testing::RunOptions opts;
    opts.program = exe().string();
    opts.cwd = home_.path();
    return testing::run_cli({"--api-host", server_.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"},
                            env(), opts);
  }

  testing::TempDir tree_;
  fs::path prefix_ = tree_ / "usr";
};

TEST_F(InstallLayoutTest, TheModuleIsFoundInTheInstalledLayout) {
  fs::create_directories(module().parent_path());
  fs::copy_file(VL_NET_MODULE_PATH, module());
  fs::copy_file(VL_LOGIN_MODULE_PATH, login_module());
  server_.push(Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":"m1"}]}}})"));
  auto r = list_machines();
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find("\"id\": \"m1\""), std::string::npos) << r.out;
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(InstallLayoutTest, AMissingModuleIsAnErrorNamingWhereItWasLookedFor) {
  // A module in the working folder must not be picked up instead.
  fs::copy_file(VL_NET_MODULE_PATH, home_ / "vl-mendora-net.so");
  auto r = list_machines();
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no file at " + (prefix_ / "bin/vl-mendora-net.so").string() + " or " + module().string()),
            std::string::npos)
      << r.err;
  EXPECT_EQ(server_.request_count(), 0u);
}

// A browser login needs the login module: without it the run fails before
// it listens for the redirect or opens a browser, naming where it looked.
TEST_F(InstallLayoutTest, AMissingLoginModuleIsAnErrorNamingWhereItWasLookedFor) {
  fs::create_directories(module().parent_path());
  fs::copy_file(VL_NET_MODULE_PATH, module());
  fs::copy_file(VL_LOGIN_MODULE_PATH, home_ / "vl-mendora-login.so");
  testing::RunOptions opts;
  opts.program = exe().string();
  opts.cwd = home_.path();
  auto r = testing::run_cli({"--api-host", server_.url(), "--customer-id", "c", "--oauth-domain", "127.0.0.1:9",
                             "--oauth-client-id", "client-1", "list", "plans"},
                            env(), opts);
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("failed to load login module: no file at " + (prefix_ / "bin/vl-mendora-login.so").string() +
                       " or " + login_module().string()),
            std::string::npos)
      << r.err;
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace vl::e2e
