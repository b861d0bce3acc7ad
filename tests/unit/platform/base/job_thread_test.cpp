/*
 * Checks that jobs handed to a JobThread run one after another, in the order they were started, on
 * a single thread other than the caller's. Both wait() and destruction hold the caller until the
 * running job has returned. The jobs write to locals captured by reference, so each test reads
 * those only after wait() or after the JobThread has left its scope.
 */
#include "platform/base/job_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vl {
namespace {

TEST(JobThread, RunsEveryJobOnOneKeptThreadAndWaitSeesItsEffects) {
  JobThread jobs;
  std::vector<std::thread::id> ran_on;
  for (int i = 0; i < 50; ++i) {
    int result = 0;
    // `result` lives for one pass of the loop only, so wait() has to come before the end of the
    // body; `i` is copied.
    ASSERT_TRUE(jobs.start([&result, &ran_on, i] {
      ran_on.push_back(std::this_thread::get_id());
      result = i * 2;
    }));
    jobs.wait();
    EXPECT_EQ(result, i * 2);
  }
  ASSERT_EQ(ran_on.size(), 50u);
  EXPECT_NE(ran_on.front(), std::this_thread::get_id());
  for (const auto& id : ran_on) EXPECT_EQ(id, ran_on.front());
}

TEST(JobThread, AJobStartedBeforeTheLastReturnedRunsAfterIt) {
  JobThread jobs;
  std::vector<int> order;
  ASSERT_TRUE(jobs.start([&order] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    order.push_back(1);
  }));
  ASSERT_TRUE(jobs.start([&order] { order.push_back(2); }));
  jobs.wait();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(JobThread, WaitBlocksUntilASlowJobReturns) {
  JobThread jobs;
  std::atomic<bool> done{false};
  ASSERT_TRUE(jobs.start([&done] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;
  }));
  jobs.wait();
  EXPECT_TRUE(done);
}

TEST(JobThread, DestroyingItLetsTheRunningJobFinish) {
  std::atomic<bool> done{false};
  {
    // The inner scope makes the destructor run before `done` is read, while `done` outlives the
    // job that writes it.
    JobThread jobs;
    ASSERT_TRUE(jobs.start([&done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
    }));
  }
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace vl
