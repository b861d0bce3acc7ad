// Large blocks (answers, and the text printed from them) start on a
// huge-page boundary, and their whole huge pages are marked for huge pages
// before anything touches them. A buffer of small pages is first touched
// page by page, each touch a fault, and on virtual machines that shadow
// page tables a fault costs tens of microseconds: filling 2 MB of small
// pages took about 6 ms, one huge page well under 1. Marking a block after
// the allocator handed it out comes too late: the allocator's header,
// written first, has already mapped the first huge page in small pages.
//
// A block's last part, shorter than a huge page, stays on small pages, as a
// huge page there would hold memory nothing uses; only a block just short
// of whole huge pages is rounded up to them. Smaller blocks are left to the
// C library as they are.

#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

#include "platform/base/own_allocation.hpp"

#if VL_OWN_ALLOCATION

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Rounding a block up to whole huge pages adds at most this much.
constexpr std::size_t kMostRoundedUp = std::size_t{256} << 10;

void* allocate(std::size_t size) {
  const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
  const std::size_t huge = rounded - size <= kMostRoundedUp ? rounded : size & ~(kHugePage - 1);
  if (huge == 0) return std::malloc(size);
  void* block = nullptr;
  if (::posix_memalign(&block, kHugePage, huge > size ? huge : size) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(block, huge, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

// The other forms of new (arrays, no-throw) call this one; delete frees
// with the C library, which takes aligned blocks as any other.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* block = allocate(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

#endif
