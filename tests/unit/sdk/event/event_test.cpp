/*
 * Checks how event records read from JSON, print back to JSON and turn into the member lists that
 * queries ask for. Most cases are pairs of an input text and the text expected after decoding and
 * encoding it, so one pair covers both directions. The dashboard input is only ever encoded here,
 * since it is sent and not received. Much of the table data concerns which members are left out
 * when absent, null or empty.
 */
#include "sdk/event/event.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "unit/sdk/record_checks.hpp"
#include "unit/sdk/selection_texts.hpp"

namespace vl::sdk::event {
namespace {

using vl::sdk::testing::compact;
using vl::sdk::testing::decode_json;
using vl::sdk::testing::expect_prints;
using vl::sdk::testing::selection_of;

// A nested record brings its own member list in braces. EventStruct is missing from the
// EventMachine list, and must be: an event holds machines, so following the reference back would
// nest without end.
TEST(EventRecords, SelectionTexts) {
  EXPECT_EQ(selection_of<PipelineStepInfo>(), "{first current prev next}");
  EXPECT_EQ(selection_of<EventMachine>(),
            "{id status internal_status order pre_host_hooks {type source method status_code name cmdline_params} "
            "post_host_hooks {type source method status_code name cmdline_params} name s3_custom_script assignee "
            "action_taken}");
  EXPECT_EQ(selection_of<Event>(), vl::sdk::testing::event_selection());
}

constexpr const char* kZeroWindow =
    R"("window_start_time":"0001-01-01T00:00:00Z","window_end_time":"0001-01-01T00:00:00Z")";

// `head`, the zero window, then `tail`. (Formatted rather than added up:
// chains of std::string + make GCC 12 warn of bounds it misreads.)
std::string with_zero_window(std::string_view head, std::string_view tail) {
  // head and tail are passed as arguments and not as the format string, so the JSON braces in them
  // are copied and not read as placeholders.
  return fmt::format("{}{}{}", head, kZeroWindow, tail);
}

TEST(Event, WindowAlwaysPrintsOtherTimesOnlyWhenPresent) {
  // The time members differ in kind: end_time loses its ".000" but keeps its +01:00 offset, while
  // created_at comes out exactly as it came in. Members also print in a fixed order, not in that
  // of the input, so created_at moves ahead of end_time.
  expect_prints<Event>({
      {"{}", with_zero_window(R"({"id":"","hash":"",)", "}")},
      {R"({"id":"e","window_end_time":"2021-06-01T10:00:00.000Z","start_time":null,)"
       R"("end_time":"2021-06-01T11:00:00.000+01:00","created_at":"2021-06-01T10:00:00.000Z"})",
       R"({"id":"e","hash":"","window_start_time":"0001-01-01T00:00:00Z","window_end_time":"2021-06-01T10:00:00Z",)"
       R"("created_at":"2021-06-01T10:00:00.000Z","end_time":"2021-06-01T11:00:00+01:00"})"},
      // Machines: orders given as text print as numbers, a null entry stays.
      {R"({"machines":[{"id":"m1","order":"3","status":"PENDING"},null],"parallel":"2","errors":[]})",
       with_zero_window(R"({"id":"","hash":"",)",
                        R"(,"machines":[{"id":"m1","status":"PENDING","order":3},null],"parallel":2})")},
      {R"({"pipeline_id":"pl","pipeline_step_info":{"first":"a","prev":null,"next":"c"},"run_immediately":true,)"
       R"("webhook_outputs":[{"trigger_type":"post","payload":"{}","payload_type":"json"}]})",
       with_zero_window(R"({"id":"","hash":"",)",
                        R"(,"pipeline_id":"pl","pipeline_step_info":{"first":"a","next":"c"},"run_immediately":true,)"
                        R"("webhook_outputs":[{"trigger_type":"post","payload":"{}","payload_type":"json"}]})")},
  });
}

TEST(EventMachine, BackReferenceIsNeverReadOrWritten) {
  EventMachine m;
  // All three spellings of the key are ignored without an error, and the pointer stays null.
  ASSERT_TRUE(decode_json(R"({"id":"m","EventStruct":{"id":"e"},"-":{"id":"e"},"eventstruct":{}})", m).has_value());
  EXPECT_EQ(m.EventStruct, nullptr);
  m.EventStruct = std::make_shared<Event>();
  m.EventStruct->ID = "e-1";
  EXPECT_EQ(compact(m), R"({"id":"m"})");
}

TEST(EventMachine, EmptyMembersAreLeftOutButIdAlwaysPrints) {
  // An order of 0 prints because it is present, while null counts as absent. An empty status or an
  // empty hook list is dropped.
  expect_prints<EventMachine>({
      {"{}", R"({"id":""})"},
      {R"({"id":"m","status":"","order":null,"pre_host_hooks":[],"assignee":null})", R"({"id":"m"})"},
      {R"({"id":"m","internal_status":"x","order":0,"action_taken":"none"})",
       R"({"id":"m","internal_status":"x","order":0,"action_taken":"none"})"},
  });
}

using vl::sdk::testing::compact;

TEST(EventsDashboardInput, StatusIsSentAsNullAndCustomerIdsOnlyWhenGiven) {
  using Ids = std::vector<std::string>;
  // An empty id list is left out just like a missing one. The status distinguishes the two:
  // missing gives null, while an empty string is sent as "".
  const std::pair<EventsDashboardInput, std::string> cases[] = {
      {{"2021-06-01", "2021-06-30", std::nullopt, std::nullopt},
       R"({"start_date":"2021-06-01","end_date":"2021-06-30","status":null})"},
      {{"a", "b", Ids{}, std::nullopt}, R"({"start_date":"a","end_date":"b","status":null})"},
      {{"a", "b", Ids{"c-1", "c-2"}, "FAILED"},
       R"({"start_date":"a","end_date":"b","customer_ids":["c-1","c-2"],"status":"FAILED"})"},
      {{"", "", std::nullopt, ""}, R"({"start_date":"","end_date":"","status":""})"},
  };
  for (const auto& [input, want] : cases) EXPECT_EQ(compact(input), want);
}

}  // namespace
}  // namespace vl::sdk::event
