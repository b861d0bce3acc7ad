#pragma once
// Hands items, in order, to a handler running on one background thread, so
// the caller can produce the next item while the last one is handled (a
// paged listing fetches page N+1 while page N is encoded). At most `depth`
// items wait, which bounds memory. The first failure of the handler stops
// the work and is returned by the next `push` or by `finish`. Handled items
// are kept, as many as can be in flight at once, and can be taken back
// (`take_spare`): their storage serves later items instead of being freed
// and asked for again, which costs a page fault for each page it spans.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/error.hpp"

namespace vl {

template <class T>
class OrderedWorker {
 public:
  using Handler = std::function<Status(T&)>;

  OrderedWorker(size_t depth, Handler handler)
      : depth_(depth == 0 ? 1 : depth), handler_(std::move(handler)), thread_([this] { loop(); }) {}

  // Stops without waiting for queued items: they are dropped.
  ~OrderedWorker() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      queue_.clear();
    }
    changed_.notify_all();
    thread_.join();
  }

  OrderedWorker(const OrderedWorker&) = delete;
  OrderedWorker& operator=(const OrderedWorker&) = delete;

  // Queues `item`, waiting while `depth` items are already queued. Returns
  // the handler's failure once there is one (the item is then dropped).
  Status push(T item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < depth_ || failure_ || closed_; });
    if (failure_) return fail(*failure_);
    queue_.push_back(std::move(item));
    changed_.notify_all();
    return {};
  }

  // The most recently handled item not taken back yet, if any.
  std::optional<T> take_spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return std::nullopt;
    std::optional<T> spare(std::move(spares_.back()));
    spares_.pop_back();
    return spare;
  }

  // Waits until every queued item is handled; returns the first failure.
  Status finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || failure_; });
    if (failure_) return fail(*failure_);
    return {};
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
      if (closed_) return;
      std::optional<T> item(std::move(queue_.front()));
      queue_.pop_front();
      busy_ = true;
      changed_.notify_all();
      lock.unlock();
      Status handled = run(*item);
      lock.lock();
      // No more are kept than can be in flight: the caller's item, those
      // queued and the one handled.
      if (spares_.size() < depth_ + 2) {
        spares_.push_back(std::move(*item));
      } else {
        lock.unlock();
        item.reset();  // dropped outside the lock
        lock.lock();
      }
      busy_ = false;
      if (!handled) {
        failure_ = handled.error();
        queue_.clear();
      }
      changed_.notify_all();
      if (failure_) return;
    }
  }

  // No exception may leave the thread: one (out of memory) becomes an error.
  Status run(T& item) {
    try {
      return handler_(item);
    } catch (const std::exception& e) {
      return fail(std::string("background work failed: ") + e.what());
    }
  }

  const size_t depth_;
  Handler handler_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> queue_;
  bool busy_ = false;
  bool closed_ = false;
  std::optional<Error> failure_;
  std::vector<T> spares_;
  std::thread thread_;  // last: starts once every other member exists
};

}  // namespace vl
