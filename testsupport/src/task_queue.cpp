/*
 * Carries tasks from posting threads to the thread that drains the queue, in posting order. The
 * mutex guards only the queue itself; tasks run with it released, so a task may post further
 * tasks.
 */
#include "kv_test_task_queue.h"

#include "kv_test_wait.h"

namespace kv::test {

void TaskQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_one();
}

bool TaskQueue::take(std::function<void()>& task) {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  return true;
}

::testing::AssertionResult TaskQueue::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                                                std::string_view what) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The end time is fixed before the loop, so a stream of tasks does not extend each wait. The
      // predicate handles spurious wake-ups, and a task already queued is still taken after the
      // end has passed.
      if (!posted_.wait_until(lock, end, [this] { return !tasks_.empty(); })) return timed_out(limit, what);
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  return ::testing::AssertionSuccess();
}

void TaskQueue::run_pending() {
  std::function<void()> task;
  while (take(task)) task();
}

std::size_t TaskQueue::queued() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace kv::test
