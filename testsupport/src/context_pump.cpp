/*
 * Runs a private GLib main context that is the thread default for the pump's lifetime, dispatching
 * its sources as the test steps it. Build and destroy the pump on the same thread, because the
 * push and pop must pair there.
 */
#include "kv_test_context_pump.h"

#include <thread>

#include "kv_test_wait.h"

namespace kv::test {

ContextPump::ContextPump() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }

ContextPump::~ContextPump() {
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void ContextPump::step() {
  // The sleep comes only when nothing was dispatched, so queued events drain without delay and an
  // idle loop does not spin.
  if (!g_main_context_iteration(context_, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

::testing::AssertionResult ContextPump::iterate_until(const std::function<bool()>& done,
                                                      std::chrono::milliseconds limit, std::string_view what) {
  const Deadline deadline(limit);
  while (!done()) {
    if (deadline.expired()) return timed_out(limit, what);
    step();
  }
  return ::testing::AssertionSuccess();
}

void ContextPump::iterate_for(std::chrono::milliseconds duration, const std::function<void()>& each) {
  const Deadline deadline(duration);
  while (!deadline.expired()) {
    if (each) each();
    step();
  }
}

}  // namespace kv::test
