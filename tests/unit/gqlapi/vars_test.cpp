/*
 * Tests the set of named variables sent with an operation: how Set adds and replaces, the order in
 * which they are visited, and the JSON form their values take.
 */
#include "gqlapi/vars.hpp"

#include <gtest/gtest.h>

#include "platform/json/writer.hpp"

namespace vl::gqlapi {
namespace {

struct Input {
  std::string CustomerID;
  int64_t Limit = 0;
  std::optional<std::string> ContinuationToken;
  static const vl::json::RecordDesc& describe() {
    static const vl::json::RecordDesc kD = vl::json::record<Input>(
        "Input", {
                     vl::json::field<&Input::CustomerID>("customer_id"),
                     vl::json::field<&Input::Limit>("limit"),
                     vl::json::field<&Input::ContinuationToken>("continuation_token", vl::json::OmitEmpty),
                 });
    return kD;
  }
};

TEST(Vars, SetAddsOrReplacesAndKeepsNamesSorted) {
  Vars vars;
  // The second "id" replaces both type and value, leaving two entries, not three.
  vars.Set("id", "String!", "a").Set("customer_id", "String!", "c").Set("id", "ID!", "b");
  ASSERT_EQ(vars.size(), 2u);
  const Var* id = vars.find("id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->Type, "ID!");
  EXPECT_EQ(id->Value, vl::json::Value::string("b"));
  EXPECT_EQ(vars.find("missing"), nullptr);
  std::vector<std::string> names;
  for (const auto& [name, var] : vars) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"customer_id", "id"}));
}

TEST(Vars, RecordsBecomeTheirJsonForm) {
  Vars vars;
  // The token is unset and marked OmitEmpty, so it is left out of the JSON instead of being
  // written as null.
  vars.Set("input", "BatchInput!", Input{"c1", 1000, std::nullopt});
  EXPECT_EQ(vl::json::encode(vars.values()), R"({"input":{"customer_id":"c1","limit":1000}})");
}

}  // namespace
}  // namespace vl::gqlapi
