#include "auth/handover.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace vl::auth {
namespace {

using namespace std::chrono_literals;

TEST(Handover, FirstOfferIsTakenAndItsOffererReleased) {
  Handover<std::string> h;
  auto offered = std::async(std::launch::async, [&] { return h.offer("first"); });
  auto got = h.take(60s);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "first");
  EXPECT_TRUE(offered.get());
}

TEST(Handover, LaterOffersAreDroppedWithoutBlocking) {
  Handover<std::string> h;
  auto first = std::async(std::launch::async, [&] { return h.offer("first"); });
  auto got = h.take(60s);
  ASSERT_TRUE(first.get());
  EXPECT_EQ(*got, "first");
  // Would wait forever if a late offer had to be taken.
  EXPECT_FALSE(h.offer("late"));
}

TEST(Handover, SecondOfferWhileFirstIsPendingIsRejected) {
  Handover<std::string> h;
  auto first = std::async(std::launch::async, [&] { return h.offer("first"); });
  while (!h.holds_value()) std::this_thread::yield();
  // The second offerer must not wait for a taker that only takes one.
  EXPECT_FALSE(h.offer("second"));
  auto got = h.take(60s);
  EXPECT_EQ(*got, "first");
  EXPECT_TRUE(first.get());
}

TEST(Handover, TakeGivesUpAfterItsLimitAndClosesTheHandover) {
  Handover<int> h;
  EXPECT_FALSE(h.take(1ms).has_value());
  EXPECT_FALSE(h.offer(1));
}

TEST(Handover, CloseReleasesAWaitingOfferer) {
  Handover<int> h;
  auto offered = std::async(std::launch::async, [&] { return h.offer(7); });
  while (!h.holds_value()) std::this_thread::yield();
  h.close();  // the login gave up without taking the value
  EXPECT_FALSE(offered.get());
}

}  // namespace
}  // namespace vl::auth
