/*
 * Hands one job at a time to a thread started on first use: start() sets job_ and busy_ under the
 * mutex, the loop takes the job, runs it unlocked and clears busy_, and both sides sleep on one
 * condition variable.
 */
#include "platform/base/job_thread.hpp"

#include <system_error>
#include <utility>

namespace vl {

JobThread::~JobThread() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool JobThread::start(std::function<void()> job) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    job_ = std::move(job);
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

void JobThread::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
}

void JobThread::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return job_ || closed_; });
    // Testing the job rather than closed_ lets a job handed over before closing still run.
    if (!job_) return;
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    lock.unlock();
    job();
    job = nullptr;  // what the job held goes before the caller goes on
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace vl
