#pragma once
// The moment by which completion gives up: a shell waits for its answer at
// every TAB, so a slow or silent service must not hold it.

#include <algorithm>
#include <chrono>

namespace vl::cmd::complete {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Deadline(std::chrono::milliseconds budget) : end_(Clock::now() + budget) {}

  // The time left, never below `floor` (an operation needs a moment to fail
  // cleanly rather than not run at all).
  [[nodiscard]] std::chrono::milliseconds left(std::chrono::milliseconds floor = std::chrono::milliseconds(1)) const {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return std::max(rest, floor);
  }
  [[nodiscard]] bool passed() const { return Clock::now() >= end_; }

 private:
  Clock::time_point end_;
};

}  // namespace vl::cmd::complete
