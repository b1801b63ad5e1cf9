// Test support: the test thread as the owner of work that other threads
// hand back (as a GUI thread's event loop runs posted calls). Tasks posted
// from any thread run only when the test takes them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>

namespace kv::test {

class TaskQueue {
 public:
  // A poster for the code under test: queues the task and returns.
  std::function<void(std::function<void()>)> poster() {
    return [this](std::function<void()> task) { post(std::move(task)); };
  }
  void post(std::function<void()> task);

  // Runs tasks as they come until `done` holds; fails naming `what` once
  // `limit` has passed without it.
  ::testing::AssertionResult run_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                                       std::string_view what);
  // Runs the tasks queued now (and those they queue).
  void run_pending();
  std::size_t queued() const;

 private:
  bool take(std::function<void()>& task);

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace kv::test
