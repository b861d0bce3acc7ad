/*
 * Describes a key/value pair as an object with two string members.
 */
#include "sdk/metadata/key_value_pair.hpp"

namespace vl::sdk::metadata {

const vl::json::RecordDesc& KeyValuePair::describe() {
  using vl::json::field;
  // Without OmitEmpty on either key, an empty Value is not marked for omission.
  static const vl::json::RecordDesc kDesc =
      vl::json::record<KeyValuePair>("KeyValuePair", {
                                                         field<&KeyValuePair::Key>("key"),
                                                         field<&KeyValuePair::Value>("value"),
                                                     });
  return kDesc;
}

}  // namespace vl::sdk::metadata
