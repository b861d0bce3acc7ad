/*
 * A mutex-guarded count of running handlers, whose return to zero wakes whoever waits in
 * wait_idle.
 */
#include "auth/answer_tracker.hpp"

namespace vl::auth {

void AnswerTracker::begin() {
  std::lock_guard lock(mutex_);
  ++running_;
}

void AnswerTracker::end() {
  std::lock_guard lock(mutex_);
  --running_;
  answered_ = true;
  if (running_ == 0) idle_.notify_all();
}

bool AnswerTracker::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, limit, [&] { return running_ == 0; });
  // Reached on timeout too, so true does not mean idle.
  return answered_;
}

}  // namespace vl::auth
