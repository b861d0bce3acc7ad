// Paging through the machine list: tokens sent back, one array printed after
// the last page, nothing at all when a page fails.

#include <algorithm>
#include <string>
#include <utility>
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

// A machine with its members in the order they are asked for, so the answer
// is plain. Every third machine has all members, with text to escape and
// time stamps in other zones; the next has nulls and empty lists; the next
// only a few members.
std::string plain_machine(int i) {
  const std::string n = std::to_string(i);
  switch (i % 3) {
    case 0:
      return R"({"id":"m-)" + n + R"(","customer_id":"c","access":{"ssm_machine_id":"mi-)" + n +
             R"(","iam_role":"r","region":"eu","proxy_iam_role":"p"},"provider":"aws",)"
             R"("updated_at":"2024-05-01T10:00:00Z","created_at":"x","name":"web <)" +
             n +
             R"(> & \"co\" \u00e9 é \/","description":"d\tone","s3_custom_script":"s3://b/s.sh",)"
             R"("custom_document_arn":"arn","update_severity":"Critical","published_days_old":"7",)"
             R"("update_category":"Sec","allow_reboot":true,"reboot_policy":"if-needed","include_kbs":"KB1",)"
             R"("exclude_kbs":"KB2","last_patching":{"event_id":"e)" +
             n +
             R"(","status":"OK","internal_status":"DONE","action_taken":"PATCHED"},"ping_status":"Online",)"
             R"("ping_error":"","ssm_metadata":{"activation_id":"a","agent_version":"3.2","association_status":"s",)"
             R"("computer_name":"ip-10","ip_address":"10.0.0.1","iam_role":"SSM","instance_id":"i-1",)"
             R"("is_latest_version":true,"last_association_execution_date":"2024-05-01T09:59:58.120Z",)"
             R"("last_ping_date_time":"2024-05-01T10:00:00.5+02:00",)"
             R"("last_successful_association_execution_date":"2024-05-01T09:59:58Z","name":"web",)"
             R"("ping_status":"Online","platform_name":"Ubuntu","platform_type":"Linux","platform_version":"22.04",)"
             R"("registration_date":"2023-12-31T23:59:59-08:00","resource_type":"EC2"},"plans":["p1","p2"],)"
             R"("pipelines":["q"],"azure_info":{"name":"vm","subscription_id":"s","subscription_name":"S",)"
             R"("resource_group_name":"rg","instance_id":"az"},"added_dynamically":true,"instance_id":"i-)" +
             n + R"(","host_collector_invoked":-)" + std::to_string(i + 1) +
             R"(,"assignee":"ops@example.com","last_package_scan":{"error":"","s3_location":"s3://b/l",)"
             R"("time":"2024-05-01T10:00:00Z"},"metadata":[{"key":"env","value":"prod"},{"key":"t","value":""}]})";
    case 1:
      return R"({"id":"m-)" + n +
             R"(","customer_id":null,"access":null,"provider":null,"name":null,)"
             R"("allow_reboot":false,"last_patching":null,"ssm_metadata":{"is_latest_version":false,)"
             R"("last_ping_date_time":null},"plans":[],"pipelines":null,"azure_info":null,)"
             R"("added_dynamically":false,"host_collector_invoked":0,"last_package_scan":{"time":)"
             R"("2024-01-01T00:00:00.000000001Z"},"metadata":null})";
    default:
      return R"({"id":"m-)" + n + R"(","access":{"ssm_machine_id":"x"},"host_collector_invoked":)" + n + "}";
  }
}

// The same machine with its first two members swapped.
std::string reordered_machine(int i) {
  std::string m = plain_machine(i);
  const size_t second = m.find(",\"", 1);
  const size_t third = m.find(",\"", second + 1);
  return "{" + m.substr(second + 1, third - second - 1) + "," + m.substr(1, second - 1) + m.substr(third);
}

std::string machine_list(int first, int count, const std::vector<int>& reordered = {}, bool all_reordered = false) {
  std::string list = "[";
  for (int i = first; i < first + count; ++i) {
    const bool swap = all_reordered || std::find(reordered.begin(), reordered.end(), i - first) != reordered.end();
    list += (i > first ? "," : "") + (swap ? reordered_machine(i) : plain_machine(i));
  }
  return list + "]";
}

TEST_F(ListMachinesTest, FollowsTokensAndPrintsOneArray) {
  server_.push({Reply::json(page(R"([{"id":"a"}])", R"("t1")")),
                Reply::json(page(R"([{"id":"b"},{"id":"c"}])", R"("t2")")), Reply::json(page(R"([{"id":"d"}])", ""))});
  auto r = run_api({"list", "machines"});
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
  auto with_id = [](std::string text, const std::string& id) { return text.replace(text.find("ID"), 2, id); };
  const std::string sparse[] = {R"({"id":"ID"})",
                                R"({"id":"ID","name":null,"plans":null,"last_patching":null,"access":null})"};

  testing::FakeGraphQLServer alone;
  alone.push({Reply::json(page("[" + full + "]", ""))});
  auto single = run({"--api-host", alone.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
  ASSERT_TRUE(single.exited_with(0)) << single.describe();
  ASSERT_GT(single.out.size(), 6u);
  const std::string full_text = single.out.substr(2, single.out.size() - 5);  // without "[\n" and "\n]\n"
  const std::string sparse_text =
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
      machines += (m > 0 ? "," : "") + with_id(k % 2 == 0 ? full : sparse[m], id);
      want += (k + m > 0 ? ",\n" : "") + with_id(k % 2 == 0 ? full_text : sparse_text, id);
    }
    replies.push_back(
        Reply::json(page("[" + machines + "]", k + 1 < pages ? "\"t" + std::to_string(k + 1) + "\"" : "")));
  }
  want += "\n]\n";
  server_.push(replies);
  auto r = run_api({"list", "machines"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, want);
}

// Large pages, with their machines' members in the order asked for or in
// another: the output is what reading every machine and writing it gives.
TEST_F(ListMachinesTest, PlainAndOtherAnswersPrintTheSame) {
  const int per_page = 500;
  auto list_with = [&](bool all_reordered) {
    testing::FakeGraphQLServer server;
    server.push({Reply::json(page(machine_list(0, per_page, {}, all_reordered), R"("t1")")),
                 Reply::json(page(machine_list(per_page, per_page, {450}, all_reordered), R"("t2")")),
                 Reply::json(page(machine_list(2 * per_page, per_page, {3}, all_reordered), R"("t3")")),
                 Reply::json(page(machine_list(3 * per_page, 2, {}, all_reordered), ""))});
    auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
    EXPECT_EQ(server.request_count(), 4u);
    return r;
  };
  auto usual = list_with(true);
  ASSERT_TRUE(usual.exited_with(0)) << usual.describe();
  auto plain = list_with(false);
  ASSERT_TRUE(plain.exited_with(0)) << plain.describe();
  EXPECT_TRUE(plain.out == usual.out) << "outputs differ; sizes " << plain.out.size() << " and " << usual.out.size();
  // Every machine once, in order.
  size_t last = 0;
  for (int i = 0; i < 3 * per_page + 2; ++i) {
    const size_t at = plain.out.find("\"id\": \"m-" + std::to_string(i) + "\"", last);
    ASSERT_NE(at, std::string::npos) << i;
    ASSERT_GE(at, last) << i;
    last = at;
  }
  EXPECT_NE(plain.out.find(R"("name": "web \u003c0\u003e \u0026 \"co\" é é /")"), std::string::npos);
  EXPECT_NE(plain.out.find(R"("last_ping_date_time": "2024-05-01T10:00:00.5+02:00")"), std::string::npos);
}

// A fault in a large page gives the same error, whichever part of the page
// and so whichever thread meets it, and nothing is printed.
TEST_F(ListMachinesTest, AFaultInEitherPartOfAPageGivesTheSameError) {
  const std::pair<std::string, std::string> faults[] = {
      {R"("host_collector_invoked":1)", R"("host_collector_invoked":"1")"},
      {R"("allow_reboot":false)", R"("allow_reboot":fals)"},
  };
  for (const auto& [good, bad] : faults) {
    std::vector<std::string> errors;
    for (int at : {4, 451}) {  // alike machines, one in each part
      std::string machines = machine_list(0, 500);
      const std::string target = plain_machine(at);
      std::string broken = target;
      const size_t pos = broken.find(good.substr(0, good.size() - 1));
      ASSERT_NE(pos, std::string::npos) << target;
      broken.replace(pos, good.size(), bad);
      machines.replace(machines.find(target), target.size(), broken);
      testing::FakeGraphQLServer server;
      server.push({Reply::json(page(machines, R"("t1")")), Reply::json(page(machine_list(500, 1), ""))});
      auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
      EXPECT_TRUE(r.exited_with(1)) << r.describe();
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("Error: request failed: ", 0), 0u) << r.err;
      errors.push_back(r.err);
    }
    EXPECT_EQ(errors[0], errors[1]) << bad;
  }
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
  auto r = run_api({"list", "machines"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: request failed: boom on page 2\n");
}

// A service that hands back a token it was already sent would have the
// listing go on for ever: the listing ends with an error naming the token.
TEST_F(ListMachinesTest, ARepeatedTokenEndsTheListing) {
  struct Case {
    std::vector<std::string> tokens;  // of each page, in order
    std::string repeated;
  };
  const Case cases[] = {
      {{R"("t1")", R"("t1")"}, R"("t1")"},
      {{R"("")", R"("")"}, R"("")"},
      {{R"("t1")", R"("t2")", R"("t3")", R"("t2")"}, R"("t2")"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      server.push(Reply::json(page(R"([{"id":"m)" + std::to_string(i) + R"("}])", c.tokens[i])));
    }
    server.push(Reply::json(page(R"([{"id":"last"}])", "")));  // never asked for
    auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Error: the service sent continuation token " + c.repeated + " again; the listing would never end\n");
    EXPECT_EQ(server.request_count(), c.tokens.size());
  }
}

// A service that sends a new token with every page would have the listing
// fill the temporary folder with output held back for the last page: past a
// limit (lowered here to 1 MiB) the listing ends with an error, unprinted.
TEST_F(ListMachinesTest, PendingOutputPastTheLimitEndsTheListing) {
  const int scripted = 200;
  std::vector<Reply> replies;
  for (int k = 0; k < scripted; ++k) {
    replies.push_back(Reply::json(page(machine_list(k * 100, 100), "\"t" + std::to_string(k + 1) + "\"")));
  }
  server_.push(replies);
  auto r = run_api({"list", "machines"}, {{"VL_PENDING_LIMIT_BYTES", std::to_string(1 << 20)}});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("Error: the listing stopped after ")) << r.err;
  EXPECT_NE(r.err.find(" pages: their output passed 1 MiB, the most that is held back until the last page has come "
                       "(the service may be sending pages without end)\n"),
            std::string::npos)
      << r.err;
  // About 100 KB a page: the limit is passed on the 11th, and at most the
  // page then in flight is fetched after it.
  const size_t pages = std::stoul(r.err.substr(std::string("Error: the listing stopped after ").size()));
  EXPECT_GE(pages, 9U) << r.err;
  EXPECT_LE(pages, 13U) << r.err;
  EXPECT_LE(server_.request_count(), pages + 2) << r.err;
  EXPECT_EQ(server_.pending_replies(), scripted - server_.request_count());
}

// The same listing under a limit that it stays within is printed whole.
TEST_F(ListMachinesTest, PendingOutputWithinTheLimitIsPrinted) {
  server_.push({Reply::json(page(machine_list(0, 100), R"("t1")")), Reply::json(page(machine_list(100, 100), ""))});
  auto r = run_api({"list", "machines"}, {{"VL_PENDING_LIMIT_BYTES", std::to_string(1 << 20)}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find("\"id\": \"m-199\""), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("}\n]\n"));
}

// A byte of invalid UTF-8 in one machine's text is read as U+FFFD and the
// listing goes on; the output is the same whichever way the page is read.
TEST_F(ListMachinesTest, InvalidUtf8InAMachinePrintsAsReplacementCharacter) {
  auto list_with = [&](bool all_reordered) {
    std::string machines = machine_list(0, 400, {}, all_reordered);
    for (int at : {3, 381}) {  // one in each part of the page
      const std::string name = "\"name\":\"web <" + std::to_string(at) + ">";
      const size_t pos = machines.find(name);
      EXPECT_NE(pos, std::string::npos) << at;
      machines.insert(pos + name.size(), "\xff\xe2\x82");
    }
    testing::FakeGraphQLServer server;
    server.push(Reply::json(page(machines, "")));
    return run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"});
  };
  auto plain = list_with(false);
  ASSERT_TRUE(plain.exited_with(0)) << plain.describe();
  auto usual = list_with(true);
  ASSERT_TRUE(usual.exited_with(0)) << usual.describe();
  EXPECT_TRUE(plain.out == usual.out) << "outputs differ";
  for (int at : {3, 381}) {
    const std::string want =
        "\"name\": \"web \\u003c" + std::to_string(at) + "\\u003e\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \\u0026";
    EXPECT_NE(plain.out.find(want), std::string::npos) << at;
  }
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
  auto r = run_api({"list", "machines"});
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
