#include "platform/base/ordered_worker.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vl {
namespace {

TEST(OrderedWorker, HandlesEveryItemInOrderBeforeFinishReturns) {
  std::vector<int> handled;
  OrderedWorker<int> worker(1, [&](int& item) -> Status {
    handled.push_back(item);
    return {};
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(worker.push(i));
  ASSERT_TRUE(worker.finish());
  ASSERT_EQ(handled.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(handled[static_cast<size_t>(i)], i);
}

TEST(OrderedWorker, FirstFailureStopsTheWorkAndIsReturned) {
  std::vector<int> handled;
  OrderedWorker<int> worker(2, [&](int& item) -> Status {
    if (item == 3) return fail("item 3 failed");
    handled.push_back(item);
    return {};
  });
  Status pushed;
  for (int i = 0; i < 50 && pushed; ++i) pushed = worker.push(i);
  Status finished = worker.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message(), "item 3 failed");
  EXPECT_EQ(handled, (std::vector<int>{0, 1, 2}));
  Status later = worker.push(99);
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().message(), "item 3 failed");
}

TEST(OrderedWorker, AnExceptionBecomesAnError) {
  OrderedWorker<std::string> worker(1, [](std::string&) -> Status { throw std::runtime_error("out of memory"); });
  ASSERT_TRUE(worker.push("page"));
  Status finished = worker.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message(), "background work failed: out of memory");
}

TEST(OrderedWorker, StoppingWithoutFinishDropsQueuedItems) {
  std::vector<int> handled;
  {
    OrderedWorker<int> worker(4, [&](int& item) -> Status {
      handled.push_back(item);
      return {};
    });
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(worker.push(i));
  }  // must return without waiting for the queue
  // Whatever ran did so in order.
  for (size_t i = 0; i < handled.size(); ++i) EXPECT_EQ(handled[i], static_cast<int>(i));
}

// Handled items come back most recent first, each once, and no more are
// kept than can be in flight at once (the caller's, those queued and the
// one being handled), so memory stays bounded however many items pass.
TEST(OrderedWorker, HandledItemsCanBeTakenBackUpToWhatCanBeInFlight) {
  OrderedWorker<std::string> worker(1, [](std::string& item) -> Status {
    item += " handled";
    return {};
  });
  EXPECT_FALSE(worker.take_spare().has_value());
  for (const char* item : {"one", "two", "three", "four", "five"}) ASSERT_TRUE(worker.push(item));
  ASSERT_TRUE(worker.finish());
  std::vector<std::string> spares;
  while (auto spare = worker.take_spare()) spares.push_back(*spare);
  EXPECT_EQ(spares, (std::vector<std::string>{"three handled", "two handled", "one handled"}));
}

}  // namespace
}  // namespace vl
