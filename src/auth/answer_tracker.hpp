#pragma once
// Keeps count of the login server's handlers at work, so that closing the
// server can let the result pages that were just made go out first.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vl::auth {

class AnswerTracker {
 public:
  // Marks the start and the end of one handler.
  void begin();
  void end();
  // Waits up to `limit` until no handler is at work. True when any handler
  // has answered (so a page may still be on its way out).
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
  bool answered_ = false;
};

// Counts one handler for the life of the object.
class TrackedAnswer {
 public:
  explicit TrackedAnswer(AnswerTracker& tracker) : tracker_(tracker) { tracker_.begin(); }
  ~TrackedAnswer() { tracker_.end(); }
  TrackedAnswer(const TrackedAnswer&) = delete;
  TrackedAnswer& operator=(const TrackedAnswer&) = delete;

 private:
  AnswerTracker& tracker_;
};

}  // namespace vl::auth
