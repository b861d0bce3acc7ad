// The error log as a support engineer reads it: which errors make a traced
// entry, and frames that name file and line, also in the Release build that
// is packaged.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/json_helpers.hpp"
#include "support/temp_dir.hpp"

namespace vl::e2e {
namespace {

// The log entry that follows the error line on standard error.
std::string log_entry(const std::string& err) {
  const size_t brace = err.find("\n{");
  return brace == std::string::npos ? std::string() : err.substr(brace + 1);
}

class ErrorLogTest : public CliTest {};

// The flag parser's error is its own, not the traced error of the value
// beneath it: a plain entry whose "error" is the text of the error line.
TEST_F(ErrorLogTest, FlagErrorIsAPlainEntry) {
  auto r = run_api({"--log-level", "info", "get", "hook_output", "--event", "E", "--name", "bad"});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  const std::string text = R"(invalid argument "bad" for "--name" flag: Invalid hook name)";
  ASSERT_EQ(r.err.rfind("Error: " + text + "\n{", 0), 0u) << r.err;
  const std::string entry = log_entry(r.err);
  auto keys = testing::json_keys(entry);
  ASSERT_TRUE(keys) << entry;
  EXPECT_EQ(*keys, (std::vector<std::string>{"error", "level", "msg", "time"})) << entry;
  EXPECT_EQ(testing::json_string_member(entry, "error").value_or("?"), text);
  EXPECT_EQ(testing::json_string_member(entry, "msg").value_or("?"), text);
  EXPECT_EQ(server_.request_count(), 0u);
}

// A traced error's stack names the source file and the line of each frame
// of the program's own code.
TEST_F(ErrorLogTest, FramesNameFileAndLine) {
  auto file = home_.write_file("bad.json", "{<}");
  auto r = run_api({"--log-level", "info", "create", "machine", "--file", file.string()});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  auto stack = testing::json_member(log_entry(r.err), "error_stack");
  ASSERT_TRUE(stack) << r.err;
  const std::regex frame(
      R"re("vl/errors/error\.cpp\(WithContext\):[1-9][0-9]*","vl/cli/cmdinput\.cpp\(Service\.ReadJSON\):[1-9][0-9]*")re");
  EXPECT_TRUE(std::regex_search(*stack, frame)) << *stack;
}

// The Release configuration, with the flags of a Debian package build
// (plain -g among them), compiles with line tables only, and the package
// does not strip them away.
TEST(ReleaseBuild, KeepsLineTablesInTheProgramAndThePackage) {
  testing::TempDir tree;
  testing::RunOptions opts;
  opts.program = "/usr/bin/cmake";
  auto r = testing::run_cli({"-S", VL_SOURCE_DIR, "-B", tree.path().string(), "-G", "Ninja",
                             "-DCMAKE_BUILD_TYPE=Release", "-DVL_BUILD_TESTS=OFF"},
                            {{"PATH", "/usr/bin:/bin"}, {"HOME", tree.path().string()}, {"CXXFLAGS", "-g -O2"}}, opts);
  ASSERT_TRUE(r.exited_with(0)) << r.describe();

  std::ifstream commands(tree / "compile_commands.json");
  std::vector<std::string> lines;
  for (std::string line; std::getline(commands, line);) lines.push_back(line);
  // The program's error code and the network layer, whether compiled
  // file by file or in batches.
  for (const std::string target : {"CMakeFiles/vl_errors.dir/", "CMakeFiles/vl_net.dir/"}) {
    std::string command;
    for (const auto& line : lines) {
      if (line.find("\"command\":") != std::string::npos && line.find(" -o " + target) != std::string::npos)
        command = line;
    }
    ASSERT_FALSE(command.empty()) << target;
    // The last -g option decides the level.
    std::string level = "none";
    const std::regex option(R"( -g([0-9]?)(?= ))");
    for (std::sregex_iterator m(command.begin(), command.end(), option), end; m != end; ++m) level = (*m)[1];
    EXPECT_EQ(level, "1") << command;
  }

  std::ifstream cpack(tree / "CPackConfig.cmake");
  std::stringstream config;
  config << cpack.rdbuf();
  EXPECT_NE(config.str().find("set(CPACK_STRIP_FILES \"OFF\")"), std::string::npos) << config.str();
}

}  // namespace
}  // namespace vl::e2e
