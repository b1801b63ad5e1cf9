// Test support: the test thread's own GLib main context, iterated by the test
// as a host's event loop would be. Code under test that attaches sources to
// the thread-default main context (the engine's frame delivery) runs them
// only while the test iterates.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace kv::test {

// A new main context, this thread's default for the pump's life.
class ContextPump {
 public:
  ContextPump();
  ~ContextPump();
  ContextPump(const ContextPump&) = delete;
  ContextPump& operator=(const ContextPump&) = delete;

  GMainContext* context() const { return context_; }

  // Iterates the context until `done` holds; fails naming `what` once
  // `limit` has passed. Never blocks in the context: a source that is gone
  // (a stopped engine) leaves nothing there to wake it.
  ::testing::AssertionResult iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                                           std::string_view what);
  // Iterates the context for `duration`, calling `each` (if any) before
  // every iteration; for what must not happen meanwhile.
  void iterate_for(std::chrono::milliseconds duration, const std::function<void()>& each = {});

 private:
  // One iteration if anything is due, else a millisecond's pause.
  void step();

  GMainContext* context_;
};

}  // namespace kv::test
