/*
 * Checks the event that also carries its pipeline's steps, each with a list of events of its own.
 * The nesting stops after one level: events inside a step have no steps, both in the query text
 * and in the decoded record. The remaining tests check where the steps print and that the other
 * members behave as in the library's event.
 */
#include "sdk/typehelper/event_with_steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "unit/sdk/record_checks.hpp"
#include "unit/sdk/selection_texts.hpp"

namespace vl::sdk::typehelper {
namespace {

using vl::sdk::testing::compact;
using vl::sdk::testing::count_of;
using vl::sdk::testing::decoded;
using vl::sdk::testing::event_selection;
using vl::sdk::testing::expect_prints;
using vl::sdk::testing::selection_of;

TEST(TypehelperEvent, SelectionNestsTheStepEventsOnce) {
  const std::string selection = selection_of<Event>();
  // The inner call takes no argument, so the nested events are expected without pipeline_steps.
  EXPECT_EQ(selection, event_selection("pipeline_steps {events " + event_selection() + "}"));
  EXPECT_EQ(count_of(selection, "events {"), 1U);
  // The names pipeline_step_info and pipeline_step_id do not count as matches, because neither
  // contains the final "s".
  EXPECT_EQ(count_of(selection, "pipeline_steps"), 1U);
  EXPECT_EQ(count_of(selection, "owner"), 0U);
  EXPECT_EQ(selection_of<pipelineStep>(), "{events " + event_selection() + "}");
}

// Both window times print even when absent, so every expected event needs this piece right after
// its hash.
constexpr const char* kZeroWindow =
    R"("window_start_time":"0001-01-01T00:00:00Z","window_end_time":"0001-01-01T00:00:00Z")";

// `head`, the zero window, then `tail`. (Formatted rather than added up:
// chains of std::string + make GCC 12 warn of bounds it misreads.)
std::string with_zero_window(std::string_view head, std::string_view tail) {
  return fmt::format("{}{}{}", head, kZeroWindow, tail);
}

// An empty step list is left out, but a step whose events are null stays and prints null. The
// steps given inside e0 are dropped on decoding. In the last case the inner helper call forms the
// tail of the outer one, so the first zero window belongs to e and the second to e0.
TEST(TypehelperEvent, StepsPrintAfterThePipelineIdWithTheirEvents) {
  expect_prints<Event>({
      {"{}", with_zero_window(R"({"id":"","hash":"",)", "}")},
      {R"({"pipeline_steps":[]})", with_zero_window(R"({"id":"","hash":"",)", "}")},
      {R"({"id":"e","pipeline_step_id":"s2","pipeline_steps":[{"events":null},{"events":[{"id":"e0","owner":"o",)"
       R"("pipeline_steps":[{"events":[]}]}]}],"pipeline_id":"pl","machines":[{"id":"m","order":"1"}]})",
       with_zero_window(
           R"({"id":"e","hash":"",)",
           with_zero_window(
               R"(,"pipeline_id":"pl","pipeline_steps":[{"events":null},{"events":[{"id":"e0","owner":"o","hash":"",)",
               R"(}]}],"pipeline_step_id":"s2","machines":[{"id":"m","order":1}]})"))},
  });
}

TEST(TypehelperEvent, KeepsEveryMemberOfTheLibraryEvent) {
  const auto e = decoded<Event>(R"({"id":"e","hash":"h","metadata":[{"key":"k","value":"v"}],"parallel":"4",)"
                                R"("window_start_time":"2021-06-01T10:00:00.000Z","report_status":"SENT"})");
  // Viewed as the library's event, the same object must print the same text. This holds here
  // because the answer has no steps to add.
  const sdk::event::Event& base = e;
  EXPECT_EQ(compact(e), compact(base));
  EXPECT_EQ(base.Parallel->Value, 4);
  EXPECT_EQ(base.ReportStatus, "SENT");
}

}  // namespace
}  // namespace vl::sdk::typehelper
