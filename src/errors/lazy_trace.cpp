#include "errors/lazy_trace.hpp"

#include "errors/stack_trace.hpp"

namespace vl::errors {

const std::vector<std::string>& LazyTrace::Texts() const {
  std::call_once(described_, [this] { texts_ = DescribeTrace(return_addresses_); });
  return texts_;
}

}  // namespace vl::errors
