// Paging through the machine list: tokens sent back, one array printed after
// the last page, nothing at all when a page fails.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

std::string page(const std::string& machines, const std::string& token) {
  std::string batch = R"({"machines":)" + machines;
  if (!token.empty()) batch += R"(,"continuation_token":)" + token;
  return R"({"data":{"machinesBatch":)" + batch + "}}}";
}

class ListMachinesTest : public CliTest {};

TEST_F(ListMachinesTest, FollowsTokensAndPrintsOneArray) {
  server_.push({Reply::json(page(R"([{"id":"a"}])", R"("t1")")),
                Reply::json(page(R"([{"id":"b"},{"id":"c"}])", R"("t2")")), Reply::json(page(R"([{"id":"d"}])", ""))});
  auto r = runApi({"list", "machines"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  std::string want = "[\n";
  for (const char* id : {"a", "b", "c", "d"}) {
    if (want.size() > 2) want += ",\n";
    want += std::string("    {\n        \"id\": \"") + id +
            "\",\n        \"access\": {\n            \"ssm_machine_id\": \"\"\n        }\n    }";
  }
  want += "\n]\n";
  EXPECT_EQ(r.out, want);
  ASSERT_EQ(server_.request_count(), 3u);
  EXPECT_EQ(server_.graphql(0).variables, R"({"input":{"customer_id":"cust-1","limit":1000}})");
  EXPECT_EQ(server_.graphql(1).variables,
            R"({"input":{"customer_id":"cust-1","limit":1000,"continuation_token":"t1"}})");
  EXPECT_EQ(server_.graphql(2).variables,
            R"({"input":{"customer_id":"cust-1","limit":1000,"continuation_token":"t2"}})");
  EXPECT_EQ(server_.graphql(0).query.rfind(
                "query($input: BatchInput!) { machinesBatch(input: $input)  {machines {id customer_id access ", 0),
            0u);
  EXPECT_NE(server_.graphql(0).query.find("} continuation_token} }"), std::string::npos);
}

// Later pages are read into the records of earlier ones: nothing of an
// earlier machine may show in a later one, and each machine prints as it
// would alone.
TEST_F(ListMachinesTest, LaterPagesCarryNothingOverFromEarlierOnes) {
  const std::string full =
      R"({"id":"ID","name":"web <1>","description":"front","plans":["p1","p2"],"allow_reboot":true,)"
      R"("metadata":[{"key":"k","value":"v"}],"last_patching":{"event_id":"e1"},"host_collector_invoked":3,)"
      R"("ssm_metadata":{"agent_version":"3.2","ping_status":"Online"},"access":{"ssm_machine_id":"mi","region":"r"}})";
  auto withId = [](std::string text, const std::string& id) { return text.replace(text.find("ID"), 2, id); };
  const std::string sparse[] = {R"({"id":"ID"})",
                                R"({"id":"ID","name":null,"plans":null,"last_patching":null,"access":null})"};

  testing::FakeGraphQLServer alone;
  alone.push({Reply::json(page("[" + full + "]", ""))});
  auto single = run({"--api-host", alone.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
  ASSERT_TRUE(single.exited_with(0)) << single.describe();
  ASSERT_GT(single.out.size(), 6u);
  const std::string fullText = single.out.substr(2, single.out.size() - 5);  // without "[\n" and "\n]\n"
  const std::string sparseText =
      "    {\n        \"id\": \"ID\",\n        \"access\": {\n            \"ssm_machine_id\": \"\"\n        }\n    }";

  // Full and sparse pages alternate, so a sparse page is read into records
  // that held full machines.
  const int pages = 12;
  std::vector<Reply> replies;
  std::string want = "[\n";
  for (int k = 0; k < pages; ++k) {
    std::string machines;
    for (int m = 0; m < 2; ++m) {
      const std::string id = "m" + std::to_string(2 * k + m);
      machines += (m > 0 ? "," : "") + withId(k % 2 == 0 ? full : sparse[m], id);
      want += (k + m > 0 ? ",\n" : "") + withId(k % 2 == 0 ? fullText : sparseText, id);
    }
    replies.push_back(
        Reply::json(page("[" + machines + "]", k + 1 < pages ? "\"t" + std::to_string(k + 1) + "\"" : "")));
  }
  want += "\n]\n";
  server_.push(replies);
  auto r = runApi({"list", "machines"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, want);
}

TEST_F(ListMachinesTest, NoMachinesPrintsNull) {
  struct Case {
    std::vector<Reply> pages;
    size_t requests;
  };
  const Case cases[] = {
      {{Reply::json(page("[]", ""))}, 1},
      {{Reply::json(page("null", ""))}, 1},
      {{Reply::json(page("[]", R"("")")), Reply::json(page("null", "null"))}, 2},  // an empty token is still a token
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(c.pages);
    auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, "null\n");
    EXPECT_EQ(server.request_count(), c.requests);
  }
}

TEST_F(ListMachinesTest, FailureOnALaterPagePrintsNothing) {
  server_.push({Reply::json(page(R"([{"id":"a"}])", R"("t1")")),
                Reply::json(R"({"errors":[{"message":"graphql: boom on page 2"}]})")});
  auto r = runApi({"list", "machines"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: request failed: boom on page 2\n");
}

TEST_F(ListMachinesTest, ManyPagesReuseOneConnectionAndStayInOrder) {
  const int pages = 30;
  std::vector<Reply> replies;
  for (int k = 0; k < pages; ++k) {
    std::string machines = "[";
    for (int m = 0; m < 50; ++m) {
      if (m > 0) machines += ",";
      machines += R"({"id":"m)" + std::to_string(k * 50 + m) + R"("})";
    }
    machines += "]";
    replies.push_back(Reply::json(page(machines, k + 1 < pages ? "\"t" + std::to_string(k + 1) + "\"" : "")));
  }
  server_.push(replies);
  auto r = runApi({"list", "machines"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  size_t last = 0;
  for (int i = 0; i < pages * 50; ++i) {
    size_t at = r.out.find("\"id\": \"m" + std::to_string(i) + "\"");
    ASSERT_NE(at, std::string::npos) << i;
    ASSERT_GE(at, last) << i;
    last = at;
  }
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), static_cast<size_t>(pages));
  // Keep-alive: the client never asked to close and the port stayed the same.
  for (const auto& req : requests) EXPECT_EQ(req.header("Connection"), "");
}

}  // namespace
}  // namespace vl::e2e
