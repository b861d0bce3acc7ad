#include "sdk/machinetag/machines_tag.hpp"

#include <gtest/gtest.h>

#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::machinetag {
namespace {

using vl::sdk::testing::expect_prints;
using vl::sdk::testing::selection_of;

TEST(MachineTagRecords, SelectionTexts) {
  EXPECT_EQ(selection_of<MachinesTagListElement>(), "{key values}");
  EXPECT_EQ(selection_of<BasicTagCondition>(), "{key values negate}");
  // The tree, a list of lists, is selected like a single record.
  EXPECT_EQ(selection_of<TagCondition>(), "{expression placeholders {key value} tree {key values negate}}");
  // Hooks are selected with all six of their members, and the tag condition brings its own nested
  // records along, so a member added to any of them changes this text too.
  EXPECT_EQ(selection_of<MachinesTag>(),
            "{tag_list {key values} tag_condition {expression placeholders {key value} tree {key values negate}} "
            "iam_role iam_role_list pre_host_hooks {type source method status_code name cmdline_params} "
            "post_host_hooks {type source method status_code name cmdline_params} allow_reboot reboot_policy "
            "regions s3_custom_script update_existing include_stopped metadata {key value}}");
}

// The printed order is the record's own: in the third case tag_condition arrives after
// allow_reboot but prints before it. An empty object still makes tag_condition present, so it
// prints with an empty expression and a null tree.
TEST(MachinesTag, EmptyMembersAreLeftOutExceptTheTwoFlags) {
  expect_prints<MachinesTag>({
      {"{}", R"({"update_existing":false,"include_stopped":false})"},
      {R"({"tag_list":[],"iam_role":"","allow_reboot":null,"regions":[],"metadata":[]})",
       R"({"update_existing":false,"include_stopped":false})"},
      // Present nullable members are printed even when false or empty.
      {R"({"allow_reboot":false,"tag_condition":{},"update_existing":true,"regions":["eu-west-1"]})",
       R"({"tag_condition":{"expression":"","tree":null},"allow_reboot":false,"regions":["eu-west-1"],)"
       R"("update_existing":true,"include_stopped":false})"},
      {R"({"allow_reboot":true,"tag_list":[{"key":"env","values":null}],"reboot_policy":"never"})",
       R"({"tag_list":[{"key":"env","values":null}],"allow_reboot":true,"reboot_policy":"never",)"
       R"("update_existing":false,"include_stopped":false})"},
  });
}

// For the tree, null and an empty list are different values, and this holds one level down as
// well: [null,[]] comes back unchanged. A negate flag prints only when true, so the env element
// shows none.
TEST(TagCondition, AbsentTreePrintsNullAndAbsentPlaceholdersAreLeftOut) {
  expect_prints<TagCondition>({
      {R"({"expression":"a"})", R"({"expression":"a","tree":null})"},
      {R"({"expression":"a","placeholders":[],"tree":[]})", R"({"expression":"a","tree":[]})"},
      {R"({"expression":"a","tree":[null,[]]})", R"({"expression":"a","tree":[null,[]]})"},
      {R"({"expression":"a and not b","placeholders":[{"key":"a","value":"env=prod"}],)"
       R"("tree":[[{"key":"env","values":["prod"]},{"key":"os","values":["linux"],"negate":true}],[]]})",
       R"({"expression":"a and not b","placeholders":[{"key":"a","value":"env=prod"}],)"
       R"("tree":[[{"key":"env","values":["prod"]},{"key":"os","values":["linux"],"negate":true}],[]]})"},
  });
}

}  // namespace
}  // namespace vl::sdk::machinetag
