#pragma once
// A captured call stack whose texts are made on first use: reading the
// debug information is slow, and most errors are never logged.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vl::errors {

class LazyTrace {
 public:
  explicit LazyTrace(std::vector<uintptr_t> return_addresses) : return_addresses_(std::move(return_addresses)) {}
  LazyTrace(const LazyTrace&) = delete;
  LazyTrace& operator=(const LazyTrace&) = delete;

  // The frame texts, innermost first; safe to call from several threads.
  [[nodiscard]] const std::vector<std::string>& texts() const;

 private:
  std::vector<uintptr_t> return_addresses_;
  mutable std::once_flag described_;
  mutable std::vector<std::string> texts_;
};

}  // namespace vl::errors
