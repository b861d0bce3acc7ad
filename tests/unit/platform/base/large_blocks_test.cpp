// The program's allocation places large blocks on huge pages. The sanitized
// build leaves allocation to the sanitizer and has none of these tests.

#include "platform/base/own_allocation.hpp"

#if VL_OWN_ALLOCATION

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::uintptr_t offset_in_huge_page(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kHugePage; }

// The VmFlags line of the mapping that holds `p`, from /proc/self/smaps.
std::string vm_flags_of(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2) {
      inside = begin <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return {};
}

constexpr size_t kMiB = size_t{1} << 20;

bool marked_for_huge_pages(const void* p) { return vm_flags_of(p).find(" hg") != std::string::npos; }

TEST(LargeBlocks, StartOnAHugePageBoundary) {
  for (const size_t size : {2 * kMiB - 100'000, 2 * kMiB, 3 * kMiB, 37 * kMiB + 5}) {
    std::string text;
    text.reserve(size);
    EXPECT_EQ(offset_in_huge_page(text.data()), 0u) << size;
    text.assign(text.capacity(), 'x');
    EXPECT_EQ(text.back(), 'x');
    std::vector<int> numbers(size / sizeof(int));
    EXPECT_EQ(offset_in_huge_page(numbers.data()), 0u) << size;
  }
}

TEST(LargeBlocks, SmallBlocksAreLeftAsTheyCome) {
  // Several blocks cannot all start on a huge page by chance.
  for (const size_t size : {size_t{1000}, kMiB, 2 * kMiB - 300'000}) {
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t aligned = 0;
    for (int i = 0; i < 8; ++i) {
      blocks.push_back(std::make_unique<char[]>(size));
      aligned += offset_in_huge_page(blocks.back().get()) == 0 ? 1 : 0;
    }
    EXPECT_LT(aligned, 8u) << size;
  }
}

// Which parts of a block are marked: its whole huge pages, its last part
// only when the block is just short of a whole huge page. A system without
// huge pages refuses every mark.
TEST(LargeBlocks, AreMarkedForHugePagesExceptALongTail) {
  const bool huge_pages = static_cast<bool>(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"));
  struct Case {
    size_t size;
    size_t at;
    bool marked;
  };
  for (const Case c : {Case{4 * kMiB, 0, true}, Case{4 * kMiB, 4 * kMiB - 1, true}, Case{3 * kMiB, 2 * kMiB - 1, true},
                       Case{3 * kMiB, 2 * kMiB + 1, false}, Case{2 * kMiB - 100'000, 0, true},
                       Case{2 * kMiB - 100'000, 2 * kMiB - 100'001, true}}) {
    auto block = std::make_unique<char[]>(c.size);
    EXPECT_EQ(marked_for_huge_pages(block.get() + c.at), huge_pages && c.marked)
        << c.size << " at " << c.at << ": " << vm_flags_of(block.get() + c.at);
  }
}

int handler_calls = 0;

TEST(LargeBlocks, ABlockThatCannotBeHadCallsTheNewHandlerThenThrows) {
  handler_calls = 0;
  // The handler may free memory and have the allocation tried again; the
  // second time it gives up by removing itself.
  std::set_new_handler([] {
    if (++handler_calls == 2) std::set_new_handler(nullptr);
  });
  volatile size_t impossible = SIZE_MAX / 2;
  EXPECT_THROW(static_cast<void>(::operator new(impossible)), std::bad_alloc);
  EXPECT_EQ(handler_calls, 2);
  std::set_new_handler(nullptr);
}

}  // namespace

#endif
