// The training run of the profile-guided build (bench/train.py) with this
// build's program: every command it gives must still succeed, or building
// the shipped program stops.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::contract {
namespace {

TEST(TrainScript, RunsEveryCommandOfTheTrainingToTheEnd) {
  testing::TempDir home;
  testing::RunOptions opts;
  opts.program = VL_PYTHON_PATH;
  opts.timeout = std::chrono::minutes(5);
  auto r = testing::run_cli({std::string(VL_SOURCE_DIR) + "/bench/train.py", testing::cli_path()},
                            testing::base_env(home.path()), opts);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
}

}  // namespace
}  // namespace vl::contract
