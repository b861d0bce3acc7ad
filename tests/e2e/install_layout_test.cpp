// The executable copied into an installed layout (bin/ and, by default,
// lib/vl-mendora-cli/) finds its network module there, and says where it
// looked when the module is missing.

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
  fs::path module() const {
    return (prefix_ / "bin" / VL_NET_INSTALLED_MODULE_DIR / "vl-mendora-net.so").lexically_normal();
  }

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

}  // namespace
}  // namespace vl::e2e
