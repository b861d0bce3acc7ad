#pragma once
// The meeting point between the command waiting for a login and the
// redirect handlers of the local server.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace vl::auth {

// Hands exactly one value from a handler task to the waiting task. The
// first value offered is the one taken; a value offered later, or after the
// waiting side has given up, is dropped at once, so no handler ever blocks
// beyond the end of the login.
template <class T>
class Handover {
 public:
  // Offers `value` and waits until the waiting side has taken it or has
  // closed the handover. Returns true when it was taken.
  bool offer(T value) {
    std::unique_lock lock(mutex_);
    if (closed_ || slot_.has_value()) return false;
    slot_.emplace(std::move(value));
    changed_.notify_all();
    changed_.wait(lock, [&] { return closed_; });
    return taken_;
  }

  // Waits up to `limit` for the first value offered, then closes the
  // handover. None when nothing came in time.
  std::optional<T> take(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return slot_.has_value() || closed_; });
    std::optional<T> value;
    if (slot_.has_value() && !taken_) {
      value.swap(slot_);
      taken_ = true;
    }
    closed_ = true;
    changed_.notify_all();
    return value;
  }

  // Whether an offered value waits to be taken.
  [[nodiscard]] bool holds_value() const {
    std::lock_guard lock(mutex_);
    return slot_.has_value();
  }

  // Ends the handover: waiting handlers are released, later ones dropped.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<T> slot_;
  bool taken_ = false;
  bool closed_ = false;
};

}  // namespace vl::auth
