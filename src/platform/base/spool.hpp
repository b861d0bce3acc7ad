#pragma once
// Output that is held back until a run has succeeded: kept in memory while
// small and spilled to an unlinked temporary file when large, so memory stays
// flat however much is pending.

#include <cstddef>
#include <string>

#include "platform/base/output.hpp"

namespace vl {

class Spool {
 public:
  explicit Spool(size_t spill_threshold = 8u << 20) : threshold_(spill_threshold) {}
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // The in-memory tail; append to it, then call `settle`.
  std::string& buffer() { return buffer_; }
  // Moves the buffer to the temporary file once it is over the threshold.
  Status settle();
  // Writes everything pending to `out` in order.
  Status copy_to(Output& out);

 private:
  Status spill();

  size_t threshold_;
  std::string buffer_;
  int fd_ = -1;
};

}  // namespace vl
