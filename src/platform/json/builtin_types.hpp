#pragma once
// Descriptions of the built-in scalar types and of records.

#include "platform/base/error.hpp"
#include "platform/json/desc.hpp"

namespace vl::json {

const TypeDesc& string_type();
const TypeDesc& bool_type();
const TypeDesc& int64_type();
const TypeDesc& double_type();
const TypeDesc& value_type();
const TypeDesc& timestamp_type();

// The description of a record type whose members `describe` lists; it is
// not called before the first use.
TypeDesc record_type(const RecordDesc& (*describe)());

// Reads the object that comes next in `in` into the record at `p`; null
// leaves it as it is. With `use`, the member list at `list` is read one
// element at a time (see decode_elements).
Status read_record(const RecordDesc& rd, Reader& in, void* p, const void* list = nullptr, ElementUse* use = nullptr);

// For types that are never left out by OmitEmpty.
bool never_empty(const TypeDesc& self, const void* value);

}  // namespace vl::json
