// `event dashboard`: the layout of the columns for sets of fields, the text
// of every kind of cell, time stamps in and out of the local zone, and the
// failures of the row template.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// Two events: one with every member filled, one with every member absent
// or empty.
const std::string kFull =
    R"({"id":"e-1","customer_id":"c1","window_start_time":"2019-07-23T16:03:33Z",)"
    R"("window_end_time":"2019-07-23T18:03:33Z","plan_id":"p1","pipeline_id":"pl",)"
    R"("machines":[{"id":"m1","status":"OK","order":"3","pre_host_hooks":[]},null],)"
    R"("machines_tag":{"tag_list":[{"key":"k","values":["a"]}],"update_existing":true,"include_stopped":false},)"
    R"("patching_status":"DONE","pre_hooks":[{"type":"lambda","source":"arn:x"}],"post_hooks":[],)"
    R"("dry_run":true,"name":"web <1> & \u00e9","upcoming_notification_time":"42","notification_sent":false,)"
    R"("errors":["a","b c"],"start_time":"2019-07-23T16:03:33.120Z","end_time":"2019-07-23T18:03:33+02:00"})";
// Customer id, plan id and status are empty strings while the other unset members are null,
// because the two print differently: an empty string as an empty cell, null as "<nil>" or, for a
// list, "[]". The window times stay filled.
const std::string kEmpty =
    R"({"id":"e-2","customer_id":"","window_start_time":"2019-07-24T00:00:00Z",)"
    R"("window_end_time":"2019-07-24T02:00:00Z","plan_id":"","pipeline_id":null,"machines":null,)"
    R"("machines_tag":null,"patching_status":"","pre_hooks":null,"post_hooks":null,"dry_run":null,"name":null,)"
    R"("upcoming_notification_time":null,"notification_sent":null,"errors":null,"start_time":null,"end_time":null})";

// `events` is raw JSON for the whole member, so "[]" and "null" work as well as a list of events.
std::string answer(const std::string& events) { return R"({"data":{"eventsDashboard":)" + events + "}}"; }

// `text` filled with spaces to `width` characters (ASCII only).
std::string cell(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Runs `event dashboard` on a given list of events and keeps what the service received, for tests
// that look at the request as well as the table.
class EventDashboardTest : public CliTest {
 protected:
  // The zone defaults to UTC so that time cells do not depend on the machine running the test.
  // Passing `extra` replaces that default entirely, so a caller who sets other variables must give
  // TZ again.
  testing::RunResult dashboard(const std::string& events, const std::vector<std::string>& flags,
                               const testing::Env& extra = {{"TZ", "UTC"}}) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(answer(events)));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k",     "event",
                                  "dashboard",  "--start",    "s",         "--end", "e"};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = run(args, extra);
    // Copied out because the server goes away when this function returns.
    last_requests_ = server.request_count();
    // With any other number of requests last_query_ keeps the text of an earlier run, so
    // last_requests_ tells whether it is current.
    if (last_requests_ == 1) last_query_ = server.graphql(0).query;
    return r;
  }

  // Both are overwritten by each call of dashboard(); tests that call run() themselves leave them
  // as they are.
  size_t last_requests_ = 0;
  std::string last_query_;
};

TEST_F(EventDashboardTest, SelectsEveryMemberItCanShow) {
  // No fields are chosen, so three columns would be shown, yet the document must ask for all the
  // members below.
  auto r = dashboard("[]", {});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // The same selection is used in six places: the hooks before and after for a machine, for the
  // machine tags and for the event itself.
  const std::string hook = "{type source method status_code name cmdline_params}";
  // Compared in full, so adding, dropping or moving a member in the query has to be repeated here.
  EXPECT_EQ(last_query_,
            "query($input: EventsDashboardInput!) { eventsDashboard(input: $input)  {id customer_id window_start_time "
            "window_end_time plan_id pipeline_id machines {id status internal_status order pre_host_hooks " +
                hook + " post_host_hooks " + hook +
                " name s3_custom_script assignee action_taken} machines_tag {tag_list {key values} tag_condition "
                "{expression placeholders {key value} tree {key values negate}} iam_role iam_role_list "
                "pre_host_hooks " +
                hook + " post_host_hooks " + hook +
                " allow_reboot reboot_policy regions s3_custom_script update_existing include_stopped metadata {key "
                "value}} patching_status pre_hooks " +
                hook + " post_hooks " + hook +
                " dry_run name upcoming_notification_time notification_sent errors start_time end_time} }");
}

TEST_F(EventDashboardTest, LaysOutTheChosenFieldsInColumns) {
  const std::string both = "[" + kFull + "," + kEmpty + "]";
  struct Case {
    std::vector<std::string> flags;
    std::string out;
  };
  // A column is as wide as its widest text, header included, plus four spaces; the last one is not
  // padded. ID is 3 + 4 = 7 because of "e-1", PlanID 6 + 4 = 10 because of its header. Name is 11
  // + 4 = 15: the é takes two bytes but counts as one character. Quotes around a name are removed,
  // repeated flags add up, and a name given twice makes two columns. With no names at all the
  // header and both events still give one empty line each.
  const Case cases[] = {
      // Window texts of 20 characters: columns of 24, the status unpadded.
      {{},
       cell("WindowStartTime", 24) + cell("WindowEndTime", 24) + "PatchingStatus\n" + cell("2019-07-23T16:03:33Z", 24) +
           cell("2019-07-23T18:03:33Z", 24) + "DONE\n" + cell("2019-07-24T00:00:00Z", 24) +
           cell("2019-07-24T02:00:00Z", 24) + "\n"},
      {{"--fields", "ID"}, "ID\ne-1\ne-2\n"},
      {{"--fields", "ID", "--fields", "Name"},
       cell("ID", 7) + "Name\n" + cell("e-1", 7) + "web <1> & \xc3\xa9\n" + cell("e-2", 7) + "<nil>\n"},
      {{"--fields", "Name,ID"},
       cell("Name", 15) + "ID\n" + "web <1> & \xc3\xa9    e-1\n" + cell("<nil>", 15) + "e-2\n"},
      {{"--fields", "\"PlanID\",CustomerID"},
       cell("PlanID", 10) + "CustomerID\n" + cell("p1", 10) + "c1\n" + cell("", 10) + "\n"},
      {{"--fields", ""}, "\n\n\n"},
      {{"--fields", "ID", "--fields", ""}, "ID\ne-1\ne-2\n"},  // an empty value adds no name
      {{"--fields", "ID,ID"}, cell("ID", 7) + "ID\n" + cell("e-1", 7) + "e-1\n" + cell("e-2", 7) + "e-2\n"},
  };
  for (const auto& c : cases) {
    auto r = dashboard(both, c.flags);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.err, "");
    // The last flag value serves as label; the test for an empty list is needed because back()
    // must not be called on one.
    EXPECT_EQ(r.out, c.out) << (c.flags.empty() ? "default" : c.flags.back());
  }
}

TEST_F(EventDashboardTest, ShowsEachKindOfMember) {
  struct Case {
    std::string field;
    std::string full;
    std::string empty;
  };
  // Lists of objects print as compact JSON: the order "3" becomes a number, the empty hook list is
  // dropped and the null machine stays. Errors are joined by spaces, so "a" and "b c" print as [a
  // b c]. A false value is shown as "false", which keeps it apart from "<nil>". In times the
  // fraction loses its trailing zeros, .120 becoming .12, and an offset for which UTC has no name
  // is written twice.
  const Case cases[] = {
      {"ID", "e-1", "e-2"},
      {"CustomerID", "c1", ""},
      {"WindowStartTime", "2019-07-23T16:03:33Z", "2019-07-24T00:00:00Z"},
      {"WindowEndTime", "2019-07-23T18:03:33Z", "2019-07-24T02:00:00Z"},
      {"PlanID", "p1", ""},
      {"PipelineID", "pl", "<nil>"},
      {"Machines", R"([{"id":"m1","status":"OK","order":3},null])", "[]"},
      {"MachinesTagStr", R"({"tag_list":[{"key":"k","values":["a"]}],"update_existing":true,"include_stopped":false})",
       "<nil>"},
      {"PatchingStatus", "DONE", ""},
      {"PreHooks", R"([{"type":"lambda","source":"arn:x"}])", "[]"},
      {"PostHooks", "[]", "[]"},
      {"DryRun", "true", "<nil>"},
      {"Name", "web <1> & \xc3\xa9", "<nil>"},
      {"UpcomingNotificationTime", "{42}", "<nil>"},
      {"NotificationSent", "false", "<nil>"},
      {"Errors", "[a b c]", "[]"},
      {"StartTime", "2019-07-23 16:03:33.12 +0000 UTC", "<nil>"},
      {"EndTime", "2019-07-23 18:03:33 +0200 +0200", "<nil>"},
  };
  for (const auto& c : cases) {
    auto r = dashboard("[" + kFull + "," + kEmpty + "]", {"--fields", c.field});
    ASSERT_TRUE(r.exited_with(0)) << c.field << "\n" << r.describe();
    // A single column is also the last one, so nothing is padded and the three lines can be
    // compared exactly.
    EXPECT_EQ(r.out, c.field + "\n" + c.full + "\n" + c.empty + "\n") << c.field;
  }
  // The members of a lone empty list print as [].
  auto r = dashboard(R"([{"errors":[],"machines":[]}])", {"--fields", "Errors,Machines"});
  // Lists that are present but empty look the same as the null ones above.
  EXPECT_EQ(r.out, cell("Errors", 10) + "Machines\n" + cell("[]", 10) + "[]\n");
}

TEST_F(EventDashboardTest, TimeCellsNameTheLocalZoneOnlyWhenItHasTheOffset) {
  struct Case {
    std::string sent;
    std::string shown;
  };
  // The zone used below is one hour ahead of UTC in winter and two in summer. Times keep the
  // offset they were sent with and are not converted. July with +02:00 matches the local offset on
  // that date and takes the name CEST, January with +01:00 takes CET. The same +02:00 in January
  // matches nothing and is repeated as a number. "Z" is shown as UTC, while "+00:00" stays numeric
  // here.
  const Case cases[] = {
      {"2019-07-23T16:03:33Z", "2019-07-23 16:03:33 +0000 UTC"},
      {"2019-07-23T18:03:33.120+02:00", "2019-07-23 18:03:33.12 +0200 CEST"},
      {"2019-01-23T18:03:33.000000001+01:00", "2019-01-23 18:03:33.000000001 +0100 CET"},
      {"2019-01-23T18:03:33+02:00", "2019-01-23 18:03:33 +0200 +0200"},  // summer's offset in winter
      {"2019-07-23T16:03:33+00:00", "2019-07-23 16:03:33 +0000 +0000"},
      {"2019-07-23T16:03:33.500000000-05:30", "2019-07-23 16:03:33.5 -0530 -0530"},
  };
  // All the cases go into one answer, and the expected table grows beside it in the same order.
  std::string events = "[";
  std::string want = "StartTime\n";
  for (const auto& c : cases) {
    // The opening bracket already makes the size 1, so the first event gets no comma.
    events += std::string(events.size() > 1 ? "," : "") + R"({"start_time":")" + c.sent + "\"}";
    want += c.shown + "\n";
  }
  events += "]";
  // A zone given by its rule, so no zone files are needed.
  auto r = dashboard(events, {"--fields", "StartTime"}, {{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, want);

  // In UTC, a zero offset takes the zone's name.
  auto utc = dashboard(R"([{"start_time":"2019-07-23T16:03:33+00:00"}])", {"--fields", "StartTime"});
  // The same "+00:00" printed as "+0000 +0000" above; just the local zone differs.
  EXPECT_EQ(utc.out, "StartTime\n2019-07-23 16:03:33 +0000 UTC\n");
}

// A plain answer is read one event at a time, any other whole: the two
// show the same table, and fail the same way at a bad event however late
// it comes, printing nothing.
TEST_F(EventDashboardTest, PlainAndOtherAnswersShowTheSame) {
  std::string events = "[";
  for (int i = 0; i < 2000; ++i) {
    if (i > 0) events += ',';
    // Every third event from 0 on is the empty one. The last, 1999, leaves a remainder of 1 and is
    // therefore a full one, which the replacement below relies on.
    events += i % 3 == 0 ? kEmpty : kFull;
  }
  events += "]";
  std::string broken = events;
  const std::string good = R"("end_time":"2019-07-23T18:03:33+02:00"})";
  // Searching from the back finds the end_time of the final event, so 1999 good ones come before
  // the bad one.
  const size_t last = broken.rfind(good);
  ASSERT_NE(last, std::string::npos);
  broken.replace(last, good.size(), R"("end_time":"not a time"})");

  // EndTime is among the columns of the second set alone; with the other two the bad time must
  // still make the run fail, though it would not be shown.
  for (const std::string fields : {"WindowStartTime,WindowEndTime,PatchingStatus",
                                   "Machines,UpcomingNotificationTime,StartTime,EndTime,Errors,Name", "ID"}) {
    std::vector<testing::RunResult> shown;
    std::vector<testing::RunResult> failed;
    // The empty string leaves the answer plain, and "extensions" beside "data" makes it one that
    // is read whole.
    for (const std::string& extra : {std::string(), std::string(R"(,"extensions":{})")}) {
      // Good and broken lists go to separate results, so in both vectors index 0 is the plain
      // answer and index 1 the other.
      for (auto [list, into] : {std::pair{&events, &shown}, std::pair{&broken, &failed}}) {
        testing::FakeGraphQLServer server;
        server.push(Reply::json(R"({"data":{"eventsDashboard":)" + *list + "}" + extra + "}"));
        into->push_back(run({"--api-host", server.url(), "--api-key", "k", "event", "dashboard", "--start", "s",
                             "--end", "e", "--fields", fields},
                            {{"TZ", "UTC"}}));
      }
    }
    ASSERT_TRUE(shown[0].exited_with(0)) << shown[0].describe();
    EXPECT_TRUE(shown[0].out == shown[1].out) << fields;
    // One header line and 2000 events.
    EXPECT_EQ(std::count(shown[0].out.begin(), shown[0].out.end(), '\n'), 2001) << fields;
    for (const auto& r : failed) {
      EXPECT_TRUE(r.exited_with(1)) << r.describe();
      // Holds for the single column "ID" too: no header may appear before the bad event is found.
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("not a time"), std::string::npos) << r.err;
    }
    EXPECT_EQ(failed[0].err, failed[1].err);
  }
}

// Text from the service cannot drive the terminal or break the table: the
// control characters and bidirectional controls of a cell are written
// escaped, whichever way the answer is read, and the widths count what is
// written.
TEST_F(EventDashboardTest, ControlCharactersInCellsAreWrittenEscaped) {
  // These are JSON escapes, so the answer itself is valid and the control characters come into
  // being when its strings are decoded.
  const std::string events = R"([{"id":"e\u001b]0;pwned\u0007\u001b[2J","name":"a\tb\nc\u202eevil\u2066x\u0085\u007f",)"
                             R"("plan_id":"pl\u00e9 \u4e2d"},{"id":"e-2","name":"ok","plan_id":"p"}])";
  const std::string id = "e\\x1b]0;pwned\\x07\\x1b[2J";                    // 24 characters
  const std::string name = "a\\tb\\nc\\u202eevil\\u2066x\\xc2\\x85\\x7f";  // 36 characters
  // The accented and the Chinese letter are ordinary text and pass unescaped. They stand in the
  // last column, where no padding depends on their width.
  const std::string want = cell("ID", 28) + cell("Name", 40) + "PlanID\n" + cell(id, 28) + cell(name, 40) +
                           "pl\xc3\xa9 \xe4\xb8\xad\n" + cell("e-2", 28) + cell("ok", 40) + "p\n";
  for (const std::string& extra : {std::string(), std::string(R"(,"extensions":{})")}) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{"eventsDashboard":)" + events + "}" + extra + "}"));
    auto r = run({"--api-host", server.url(), "--api-key", "k", "event", "dashboard", "--start", "s", "--end", "e",
                  "--fields", "ID,Name,PlanID"});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, want) << (extra.empty() ? "read one event at a time" : "read whole");
  }
}

TEST_F(EventDashboardTest, AMemberTheSummaryLacksFailsAtTheFirstEvent) {
  // PlanId, unlike the real name PlanID, gets past the check that answers "Invalid field", so the
  // request is made and the failure comes when a row is filled in.
  const std::string error =
      "Error: template: eventSummary: executing \"eventSummary\" at <$event.PlanId>: can't evaluate field PlanId\n";
  struct Case {
    std::string events;
    std::string fields;
    int status;
    std::string out;
    std::string err;
  };
  // With two fields nothing is printed, wherever the bad name stands: the header cannot be padded
  // until the widths of the rows are known. Without events no row is filled in, so the same name
  // gives a header and status 0, with ID padded to 2 + 4 = 6.
  const Case cases[] = {
      // One field: the header line has gone out already.
      {"[" + kFull + "]", "PlanId", 1, "PlanId\n", error},
      {"[" + kFull + "]", "ID,PlanId", 1, "", error},
      {"[" + kFull + "]", "PlanId,ID", 1, "", error},
      // No events: the name is never used.
      {"[]", "ID,PlanId", 0, cell("ID", 6) + "PlanId\n", ""},
      {"null", "PlanId", 0, "PlanId\n", ""},
  };
  for (const auto& c : cases) {
    auto r = dashboard(c.events, {"--fields", c.fields});
    EXPECT_TRUE(r.exited_with(c.status)) << c.fields << "\n" << r.describe();
    EXPECT_EQ(r.out, c.out) << c.fields;
    EXPECT_EQ(r.err, c.err) << c.fields;
  }
}

TEST_F(EventDashboardTest, OddAnswersAndFlagsGiveTheDefinedOutputOrOneError) {
  // Tabs and newlines inside cells are written escaped: they cut neither
  // cells nor lines.
  auto cut = dashboard(R"([{"id":"e-1","name":"x\ty"},{"id":"e-2","name":"line1\nline2"}])", {"--fields", "Name,ID"});
  ASSERT_TRUE(cut.exited_with(0)) << cut.describe();
  // Widths count the escaped text: "line1\nline2" is written with 12 characters, so the column is
  // 16 wide.
  EXPECT_EQ(cut.out, cell("Name", 16) + "ID\n" + cell("x\\ty", 16) + "e-1\n" + cell("line1\\nline2", 16) + "e-2\n");

  // Ten thousand names: one column each.
  std::string names = "ID";
  // Starts at 1 because `names` already holds the first ID, which makes ten thousand in total.
  for (int i = 1; i < 10000; ++i) names += ",ID";
  auto wide = dashboard(R"([{"id":"e-1"}])", {"--fields", names});
  ASSERT_TRUE(wide.exited_with(0)) << wide.err;
  std::string header;
  std::string row;
  // Columns are 3 + 4 = 7 wide. The loop builds the 9,999 padded ones, and the last, unpadded, is
  // added in the comparison.
  for (int i = 1; i < 10000; ++i) header += "ID     ", row += "e-1    ";
  EXPECT_EQ(wide.out, header + "ID\n" + row + "e-1\n");

  // A byte that is not UTF-8 is read as U+FFFD.
  auto replaced = dashboard(
      "[{\"id\":\"e\",\"name\":\"a\xff"
      "b\"}]",
      {"--fields", "Name"});
  ASSERT_TRUE(replaced.exited_with(0)) << replaced.describe();
  // The literals are split before "b" because a hex escape in C++ takes in all the hex digits that
  // follow, and b is one of them.
  EXPECT_EQ(replaced.out,
            "Name\na\xef\xbf\xbd"
            "b\n");

  // A time stamp that is not RFC 3339, or a raw control character inside a
  // string, makes the answer unreadable.
  struct Bad {
    std::string events;
    std::string named;  // what the error line must show
  };
  // The second row holds a real tab byte, as this is not a raw string; the tab in the first check
  // of this test was sent as the JSON escape \t, which is allowed.
  const Bad bad[] = {
      {R"([{"id":"e","start_time":"2019-07-23 16:03:33"}])", "2019-07-23 16:03:33"},
      {"[{\"id\":\"e\",\"name\":\"a\tb\"}]", "invalid character"},
  };
  for (const auto& b : bad) {
    // Both commands read the same kind of answer and must refuse it alike, even though start_time
    // is not among the default columns of the dashboard.
    for (const char* command : {"dashboard", "all"}) {
      testing::FakeGraphQLServer server;
      server.push(Reply::json(answer(b.events)));
      auto r = run({"--api-host", server.url(), "--api-key", "k", "event", command, "--start", "s", "--end", "e"});
      EXPECT_TRUE(r.exited_with(1)) << r.describe();
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("Error: request failed: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(b.named), std::string::npos) << r.err;
      // The first newline is also the last character, so the error takes exactly one line.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
  }
}

}  // namespace
}  // namespace vl::e2e
