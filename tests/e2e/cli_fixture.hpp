#pragma once
// Runs the built binary with a temporary HOME, a controlled environment and
// a scripted fake service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_graphql_server.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::e2e {

class CliTest : public ::testing::Test {
 protected:
  // The environment of a run: HOME, a minimal PATH and `extra`.
  testing::Env env(const testing::Env& extra = {}) const {
    testing::Env e = testing::base_env(home_.path());
    for (const auto& [k, v] : extra) e[k] = v;
    return e;
  }

  testing::RunResult run(const std::vector<std::string>& args, const testing::Env& extra = {}) const {
    return testing::run_cli(args, env(extra));
  }

  // Runs against the fake service with an API key and a customer id given
  // as flags before the command words.
  testing::RunResult run_api(std::vector<std::string> args, const testing::Env& extra = {}) const {
    std::vector<std::string> full{"--api-host", server_.url(), "--api-key", "test-key", "--customer-id", "cust-1"};
    full.insert(full.end(), args.begin(), args.end());
    return run(full, extra);
  }

  testing::TempDir home_;
  testing::FakeGraphQLServer server_;
};

}  // namespace vl::e2e
