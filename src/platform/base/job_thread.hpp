#pragma once
// One thread kept for background jobs run one at a time. A thread started
// per job costs its creation and, since the C library hands a finished
// thread's stack back to the system, a page fault for each page of stack
// the job touches again; a paged listing runs one job per page.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vl {

class JobThread {
 public:
  JobThread() = default;
  // Waits for the job running, if any, then stops the thread.
  ~JobThread();
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Runs `job` on the kept thread, starting the thread on first use, once
  // the job before it has returned. The job must not throw. False when no
  // thread could be started: the job was not run.
  bool start(std::function<void()> job);
  // Returns once the job started last has returned.
  void wait();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool busy_ = false;
  bool closed_ = false;
  std::thread thread_;
};

}  // namespace vl
