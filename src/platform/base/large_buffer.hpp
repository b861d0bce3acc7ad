#pragma once
// Large buffers are first touched page by page, and each first touch of a
// small page is a fault: for answers of tens of megabytes the faults cost
// more than the copying. Backing such a buffer with huge pages where the
// system offers them on request makes the faults hundreds of times fewer.
// Header-only: the network module, loaded at run time, uses it too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace vl {

// Asks for huge pages under the whole huge pages inside [data, data + bytes)
// whenever one fits; a system without them is left as it is. Even a buffer
// of a few megabytes gains: each small page it saves is a fault.
inline void advise_huge_pages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (bytes < kHugePage) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Reserves room for `size` bytes in `buffer`, on huge pages when large.
inline void reserve_large(std::string& buffer, std::size_t size) {
  buffer.reserve(size);
  advise_huge_pages(buffer.data(), buffer.capacity());
}

// Reserves room for `size` elements in `items`, on huge pages when large.
template <class T>
void reserve_large(std::vector<T>& items, std::size_t size) {
  items.reserve(size);
  advise_huge_pages(items.data(), items.capacity() * sizeof(T));
}

// Makes room for `extra` more, growing as appending would (doubling), but
// on huge pages once large.
template <class Buffer>
void make_room_large(Buffer& buffer, std::size_t extra) {
  if (buffer.size() + extra > buffer.capacity()) {
    reserve_large(buffer, std::max(2 * buffer.capacity(), buffer.size() + extra));
  }
}

}  // namespace vl
