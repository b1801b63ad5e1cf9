// Test support: bounded waits. A wait that runs out fails and says what it
// waited for, instead of hanging the test or letting it pass by luck.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace kv::test {

// A time limit that starts when it is made.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit) : limit_(limit), end_(std::chrono::steady_clock::now() + limit) {}

  bool expired() const { return std::chrono::steady_clock::now() >= end_; }
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point end_;
};

// The failure of a wait for `what` that ran out after `limit`.
::testing::AssertionResult timed_out(std::chrono::milliseconds limit, std::string_view what);

// Polls `done` about every millisecond until it holds; fails naming `what`
// once `limit` has passed. Use it as ASSERT_TRUE(wait_until(...)).
::testing::AssertionResult wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                                      std::string_view what);

}  // namespace kv::test
