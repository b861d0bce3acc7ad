/*
 * Describes a tag expression and the basic conditions in its tree. The tree nests
 * BasicTagCondition two lists deep, so the first descriptor serves the innermost entries of the
 * second.
 */
#include "sdk/machinetag/tag_condition.hpp"

namespace vl::sdk::machinetag {

const vl::json::RecordDesc& BasicTagCondition::describe() {
  using vl::json::field;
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
  // A Tree of [[a, b], [c]] holds two alternatives, the first with two conditions. Only
  // placeholders carries OmitEmpty here.
  static const vl::json::RecordDesc kDesc = vl::json::record<TagCondition>(
      "TagCondition", {
                          field<&TagCondition::Expression>("expression"),
                          field<&TagCondition::Placeholders>("placeholders", vl::json::OmitEmpty),
                          field<&TagCondition::Tree>("tree"),
                      });
  return kDesc;
}

}  // namespace vl::sdk::machinetag
