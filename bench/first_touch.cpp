// What touching fresh memory costs on this machine: the first write to each
// page of a block, in small pages and in huge pages, beside a second pass
// over the same block. Large answers are held whole while they arrive, so
// this cost comes with every byte of such an answer; the transfer tool that
// anchors the table streams through a small buffer and never pays it.
//
//     bench_first_touch [MB] [rounds]

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Pass {
  double first_ms;
  double second_ms;
};

// One pass over a fresh block; nothing when no block of that size is had.
std::optional<Pass> touch(size_t bytes, bool huge) {
  const auto start = Clock::now();
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return std::nullopt;
  ::madvise(block, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  auto* bytes_at = static_cast<char*>(block);
  for (size_t i = 0; i < bytes; i += 4096) bytes_at[i] = 1;
  const double first = ms_since(start);
  const auto again = Clock::now();
  std::memset(block, 2, bytes);
  const double second = ms_since(again);
  ::munmap(block, bytes);
  return Pass{first, second};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long mb = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 36;
  const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 9;
  if (mb < 1 || mb > 65536 || rounds < 1 || rounds > 1000) {
    std::fprintf(stderr, "Error: usage: bench_first_touch [MB, 1 to 65536] [rounds, 1 to 1000]\n");
    return 2;
  }
  for (const bool huge : {false, true}) {
    std::vector<double> first;
    std::vector<double> second;
    for (long r = 0; r < rounds; ++r) {
      const std::optional<Pass> p = touch(static_cast<size_t>(mb) << 20, huge);
      if (!p) {
        std::fprintf(stderr, "Error: no memory for a block of %ld MB\n", mb);
        return 1;
      }
      first.push_back(p->first_ms);
      second.push_back(p->second_ms);
    }
    std::printf("%ld MB, %s pages: first touch %.1f ms (min %.1f, max %.1f), second pass %.1f ms\n", mb,
                huge ? "huge" : "small", median(first), *std::min_element(first.begin(), first.end()),
                *std::max_element(first.begin(), first.end()), median(second));
  }
  return 0;
}
