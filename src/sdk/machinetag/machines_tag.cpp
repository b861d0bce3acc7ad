/*
 * Defines the JSON field tables for the machine selector and the tag expression it may hold.
 * MachinesTag can carry a plain list of keys with values, a TagCondition, or both, and nothing in
 * the tables makes one exclude the other. A TagCondition holds its text next to its tree of
 * BasicTagCondition entries.
 */
#include "sdk/machinetag/machines_tag.hpp"

namespace vl::sdk::machinetag {

const vl::json::RecordDesc& MachinesTagListElement::describe() {
  using vl::json::field;
  // Key and values both lack OmitEmpty, as they do in BasicTagCondition; that type adds a negate
  // flag.
  static const vl::json::RecordDesc kDesc = vl::json::record<MachinesTagListElement>(
      "MachinesTagListElement", {
                                    field<&MachinesTagListElement::Key>("key"),
                                    field<&MachinesTagListElement::Values>("values"),
                                });
  return kDesc;
}

const vl::json::RecordDesc& MachinesTag::describe() {
  using vl::json::field;
  using vl::json::OmitEmpty;
  // The two flags update_existing and include_stopped are the only entries without OmitEmpty. Both
  // are plain bools that start as false.
  static const vl::json::RecordDesc kDesc = vl::json::record<MachinesTag>(
      "MachinesTag", {
                         field<&MachinesTag::TagList>("tag_list", OmitEmpty),
                         field<&MachinesTag::TagCondition>("tag_condition", OmitEmpty),
                         field<&MachinesTag::IamRole>("iam_role", OmitEmpty),
                         field<&MachinesTag::IamRoleList>("iam_role_list", OmitEmpty),
                         field<&MachinesTag::PreHostHooks>("pre_host_hooks", OmitEmpty),
                         field<&MachinesTag::PostHostHooks>("post_host_hooks", OmitEmpty),
                         field<&MachinesTag::AllowReboot>("allow_reboot", OmitEmpty),
                         field<&MachinesTag::RebootPolicy>("reboot_policy", OmitEmpty),
                         field<&MachinesTag::Regions>("regions", OmitEmpty),
                         field<&MachinesTag::S3CustomScript>("s3_custom_script", OmitEmpty),
                         field<&MachinesTag::UpdateExisting>("update_existing"),
                         field<&MachinesTag::IncludeStopped>("include_stopped"),
                         field<&MachinesTag::Metadata>("metadata", OmitEmpty),
                     });
  return kDesc;
}

const vl::json::RecordDesc& BasicTagCondition::describe() {
  using vl::json::field;
  // Negate starts as false, so a condition is a positive match unless the flag is set.
  static const vl::json::RecordDesc kDesc = vl::json::record<BasicTagCondition>(
      "BasicTagCondition", {
                               field<&BasicTagCondition::Key>("key"),
                               field<&BasicTagCondition::Values>("values"),
                               field<&BasicTagCondition::Negate>("negate", vl::json::OmitEmpty),
                           });
  return kDesc;
}

const vl::json::RecordDesc& TagCondition::describe() {
  using vl::json::field;
  // Tree is a list of lists: two alternatives with one and two conditions give an outer list of 2
  // whose inner lists have sizes 1 and 2. Expression and tree are stored separately and neither is
  // derived from the other here, so a change to one has to be carried over to the other.
  static const vl::json::RecordDesc kDesc = vl::json::record<TagCondition>(
      "TagCondition", {
                          field<&TagCondition::Expression>("expression"),
                          field<&TagCondition::Placeholders>("placeholders", vl::json::OmitEmpty),
                          field<&TagCondition::Tree>("tree"),
                      });
  return kDesc;
}

}  // namespace vl::sdk::machinetag
