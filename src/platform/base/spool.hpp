#pragma once
// Output that is held back until a run has succeeded: kept in memory while
// small and spilled to an unlinked temporary file when large, so memory stays
// flat however much is pending. The file takes over early: a growing buffer
// is touched page by page, each first touch a fault, while the file's pages
// are filled by the kernel without any.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/output.hpp"

namespace vl {

class Spool {
 public:
  explicit Spool(size_t spill_threshold = 256u << 10) : threshold_(spill_threshold) {}
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Adds `data` after what is pending: kept in memory while everything
  // pending fits under the threshold, else written to the temporary file.
  Status append(std::string_view data);
  // Drops what was added after the first `size` bytes.
  Status truncate(uint64_t size);
  // Writes everything pending to `out` in order.
  Status copy_to(Output& out);
  // The bytes pending, in memory and in the file.
  [[nodiscard]] uint64_t size() const { return size_; }

 private:
  Status spill();

  size_t threshold_;
  std::string buffer_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace vl
