#pragma once
// Command results as JSON indented by four spaces.

#include "platform/base/output.hpp"
#include "platform/json/record.hpp"

namespace vl::gqlapi {

// Writes `data` as indented JSON and a newline to `out`.
vl::Status PrettyPrint(json::Ref data, vl::Output& out);

template <class T>
vl::Status PrettyPrint(const T& data, vl::Output& out) {
  return PrettyPrint(json::ref(const_cast<T&>(data)), out);
}

}  // namespace vl::gqlapi
