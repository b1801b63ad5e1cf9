/*
 * Polls a condition on the calling thread and words the failure that the other bounded waits
 * share. The condition is checked before the deadline, so one that already holds succeeds even
 * with a limit of 0 ms.
 */
#include "kv_test_wait.h"

#include <thread>

namespace kv::test {

::testing::AssertionResult timed_out(std::chrono::milliseconds limit, std::string_view what) {
  return ::testing::AssertionFailure() << "timed out after " << limit.count() << " ms waiting for " << what;
}

::testing::AssertionResult wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                                      std::string_view what) {
  const Deadline deadline(limit);
  while (!done()) {
    if (deadline.expired()) return timed_out(limit, what);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kv::test
