/*
 * Describes the captured addresses on the first call; call_once makes concurrent callers wait for
 * that result.
 */
#include "errors/lazy_trace.hpp"

#include "errors/stack_trace.hpp"

namespace vl::errors {

const std::vector<std::string>& LazyTrace::texts() const {
  std::call_once(described_, [this] { texts_ = describe_trace(return_addresses_); });
  return texts_;
}

}  // namespace vl::errors
