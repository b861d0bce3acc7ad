// A request that reached the service is never sent again by the transport:
// when a kept-alive connection dies after the request went out, the run
// fails with the transport error instead of delivering it a second time.
// The one renewal after "unauthorized" stays the only second attempt.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

const std::string kConnectError =
    "Error: could not connect to the Mendora - check Internet connection.\n\nAPI response message:\nPost \"";
const std::string kNotSentAgain = "the connection closed before the answer came; the request is not sent again";

class SingleDeliveryTest : public CliTest {
 protected:
  // The run failed on the transport, named the request, and said why.
  void expect_not_sent_again(const testing::RunResult& r) const {
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kConnectError + server_.url() + "\": " + kNotSentAgain + "\n");
  }
};

const Reply kUnauthorized =
    Reply::json(R"({"errors":[{"message":"Unauthorized","errorType":"UnauthorizedException"}]})", 401);

// The service renews nothing: it refuses the first request, reads the
// second on the same connection and drops it, and would answer a third.
TEST_F(SingleDeliveryTest, MutationDroppedAfterTheRenewalIsNotSentAThirdTime) {
  server_.push({kUnauthorized, Reply::close_connection(), Reply::json(R"({"data":{"createPlan":{"id":"p"}}})")});
  auto file = home_.write_file("plan.json", R"({"name":"weekly"})");
  auto r = run_api({"create", "plan", "--file", file.string()});
  expect_not_sent_again(r);
  ASSERT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(server_.request(0).body, server_.request(1).body);
  EXPECT_NE(server_.graphql(1).query.find("createPlan"), std::string::npos);
  EXPECT_EQ(server_.pending_replies(), 1u);
}

// The first page comes back; the second is read and its connection dropped.
TEST_F(SingleDeliveryTest, PageDroppedOnTheKeptConnectionIsNotFetchedAgain) {
  server_.push({Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":"a"}],"continuation_token":"t1"}}})"),
                Reply::close_connection(), Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":"b"}]}}})")});
  auto r = run_api({"list", "machines"});
  expect_not_sent_again(r);
  ASSERT_EQ(server_.request_count(), 2u);
  EXPECT_EQ(server_.graphql(1).variables,
            R"({"input":{"customer_id":"cust-1","limit":1000,"continuation_token":"t1"}})");
  EXPECT_EQ(server_.pending_replies(), 1u);
}

// A request on a fresh connection that is dropped was never retried; it
// stays one request with the same error text.
TEST_F(SingleDeliveryTest, DroppedFirstRequestIsOneRequest) {
  server_.push({Reply::close_connection(), Reply::json(R"({"data":{"deleteMachine":true}})")});
  auto r = run_api({"delete", "machine", "--id", "m"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.err.rfind(kConnectError + server_.url() + "\": ", 0), 0u) << r.err;
  EXPECT_EQ(server_.request_count(), 1u);
}

}  // namespace
}  // namespace vl::e2e
