#pragma once
// Large buffers are first touched page by page, and each first touch of a
// small page is a fault: for answers of tens of megabytes the faults cost
// more than the copying. Backing such a buffer with huge pages where the
// system offers them on request makes the faults hundreds of times fewer.
// Header-only: the network module, loaded at run time, uses it too.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>

namespace vl {

// Reserves room for `size` bytes in `buffer` and asks for huge pages under
// the room when it is large; a system without them is left as it is.
inline void reserve_large(std::string& buffer, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  buffer.reserve(size);
  if (size < 2 * kHugePage) return;
  // Only the whole huge pages inside the room can be asked for.
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + buffer.capacity()) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace vl
