// The engine's wake-ups, the pause hand-over with the grab thread and the GPIO
// answer hand-over, each between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "engine_events.h"
#include "gpio_reads.h"
#include "kv_test_wait.h"
#include "pause_gate.h"

namespace {

using framegate::EngineEvent;
using framegate::EngineEvents;
using framegate::GpioReads;
using framegate::PauseGate;
using kv::test::wait_until;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A wait set to this never ends by itself while a test runs; the test waits
// this long for what must happen.
constexpr std::chrono::milliseconds kNever = std::chrono::hours(1);
constexpr std::chrono::seconds kGenerous{60};

// Runs `wait` on a thread of its own, for waits without a time limit of their
// own: the test gives up on the future after a bounded time. What the thread
// waits on must be shared with it, so that a wait that never ends can be left
// behind blocked.
template <class Wait>
auto onThread(Wait wait) {
  std::packaged_task task(std::move(wait));
  auto result = task.get_future();
  std::thread(std::move(task)).detach();
  return result;
}

TEST(EngineEvents, ASignalWaitsForItsWaiterAndIsTakenOnce) {
  EngineEvents events;
  events.signal(EngineEvent::PelvarRawDataQueueEvent);
  events.signal(EngineEvent::PelvarRawDataQueueEvent);
  EXPECT_EQ(events.waitAny({EngineEvent::PelvarCommandQueueEvent}, 0ms), std::nullopt);
  EXPECT_EQ(events.waitAny({EngineEvent::PelvarCommandQueueEvent, EngineEvent::PelvarRawDataQueueEvent}, 0ms),
            EngineEvent::PelvarRawDataQueueEvent);
  // Two signals before a wait are one, as with an auto-reset event.
  EXPECT_EQ(events.waitAny({EngineEvent::PelvarRawDataQueueEvent}, 0ms), std::nullopt);
}

TEST(EngineEvents, AWaiterWakesOnItsSignalAndOnStop) {
  const auto events = std::make_shared<EngineEvents>();
  auto woken = onThread([events] {
    return events->waitAny({EngineEvent::PelvarCommandQueueEvent, EngineEvent::PelvarRawDataQueueEvent});
  });
  // Time for the waiter to block first; a signal that comes before its wait
  // is kept, so the checks hold either way.
  std::this_thread::sleep_for(20ms);
  events->signal(EngineEvent::PelvarCommandQueueEvent);
  ASSERT_EQ(woken.wait_for(kGenerous), std::future_status::ready) << "the signal did not wake the waiter";
  EXPECT_EQ(woken.get(), EngineEvent::PelvarCommandQueueEvent);

  auto stopped = onThread([events] { return events->waitAny({EngineEvent::PelvarCommandQueueEvent}); });
  std::this_thread::sleep_for(20ms);
  events->stop();
  ASSERT_EQ(stopped.wait_for(kGenerous), std::future_status::ready) << "the stop did not wake the waiter";
  EXPECT_EQ(stopped.get(), std::nullopt);
  // A nap longer than any test ends at once once stopped.
  auto napped = onThread([events] { return events->nap(kNever); });
  ASSERT_EQ(napped.wait_for(kGenerous), std::future_status::ready) << "a nap outlasted the stop";
  EXPECT_FALSE(napped.get());
  EXPECT_TRUE(events->stopped());
}

// A grab thread stand-in that serves pause requests between passes until it
// is stopped; `passes` counts them.
class GrabStandIn {
 public:
  explicit GrabStandIn(PauseGate& gate, EngineEvents& events)
      : thread_([&gate, &events, this] {
          while (!events.stopped()) {
            if (!hold) gate.serve();
            ++passes;
            events.waitAny({EngineEvent::PelvarCommandQueueEvent}, 5ms);
          }
        }) {}
  ~GrabStandIn() { thread_.join(); }
  std::atomic<bool> hold{false};
  std::atomic<int> passes{0};

 private:
  std::thread thread_;
};

TEST(PauseGate, TheGrabThreadPausesUntilReleased) {
  EngineEvents events;
  PauseGate gate(events);
  GrabStandIn grab(gate, events);
  const PauseGate::Ticket ticket = gate.pause(kGenerous);
  ASSERT_NE(ticket, 0u);
  const int pausedAt = grab.passes;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(grab.passes, pausedAt);  // no pass while paused
  gate.release(ticket);
  EXPECT_TRUE(wait_until([&] { return grab.passes > pausedAt; }, kGenerous, "a pass after the release"));
  events.stop();
  gate.stop();
}

TEST(PauseGate, ARequestThatTimesOutIsWithdrawnAndLeavesNothingBehind) {
  EngineEvents events;
  PauseGate gate(events);
  GrabStandIn grab(gate, events);
  grab.hold = true;  // busy, as in a long frame read
  const auto start = Clock::now();
  EXPECT_EQ(gate.pause(100ms), 0u);
  EXPECT_GE(Clock::now() - start, 100ms);
  grab.hold = false;
  // The withdrawn request must not pause the thread once it looks again.
  const int before = grab.passes;
  EXPECT_TRUE(wait_until([&] { return grab.passes >= before + 3; }, kGenerous, "three passes after the withdrawal"));
  // The next request gets a real pause, not a stale acknowledgement.
  const PauseGate::Ticket ticket = gate.pause(kGenerous);
  ASSERT_NE(ticket, 0u);
  const int pausedAt = grab.passes;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(grab.passes, pausedAt);
  gate.release(ticket);
  events.stop();
  gate.stop();
}

TEST(PauseGate, AFaultedOrStoppedEngineRefusesAtOnce) {
  const auto events = std::make_shared<EngineEvents>();
  const auto gate = std::make_shared<PauseGate>(*events);
  // Nobody serves and the wait outlasts any test: only the fault ends it.
  auto paused = onThread([events, gate] { return gate->pause(kNever); });
  std::this_thread::sleep_for(20ms);
  gate->fault();
  ASSERT_EQ(paused.wait_for(kGenerous), std::future_status::ready) << "the fault did not end the wait";
  EXPECT_EQ(paused.get(), 0u);
  auto again = onThread([events, gate] { return gate->pause(kNever); });
  ASSERT_EQ(again.wait_for(kGenerous), std::future_status::ready) << "a faulted gate made a request wait";
  EXPECT_EQ(again.get(), 0u);
}

TEST(PauseGate, StopReleasesAPausedGrabThread) {
  const auto events = std::make_shared<EngineEvents>();
  const auto gate = std::make_shared<PauseGate>(*events);
  // The pauses the grab thread took, counted as their serve() ends.
  auto pauses = onThread([events, gate] {
    int taken = 0;
    while (!events->stopped()) {
      if (gate->serve()) ++taken;
      events->waitAny({EngineEvent::PelvarCommandQueueEvent}, 5ms);
    }
    return taken;
  });
  ASSERT_NE(gate->pause(kGenerous), 0u);
  // Never released: only the stop lets the thread end.
  events->stop();
  gate->stop();
  ASSERT_EQ(pauses.wait_for(kGenerous), std::future_status::ready) << "the stop did not release the grab thread";
  EXPECT_EQ(pauses.get(), 1);
}

TEST(GpioReads, AWaiterTakesOnlyTheAnswerToItsOwnRead) {
  GpioReads reads;
  reads.publish(2, 1, 0x11);  // the answer to an earlier read that timed out
  std::thread grab([&] {
    std::this_thread::sleep_for(20ms);
    reads.publish(2, 2, 0x22);
  });
  EXPECT_EQ(reads.wait(2, 2, kGenerous), 0x22);
  grab.join();
  EXPECT_EQ(reads.wait(2, 3, 10ms), std::nullopt);
  EXPECT_EQ(reads.wait(1, 1, 0ms), std::nullopt);  // devices are apart
}

TEST(GpioReads, AnInterruptEndsEveryWait) {
  const auto reads = std::make_shared<GpioReads>();
  auto waited = onThread([reads] { return reads->wait(1, 1, kNever); });
  std::this_thread::sleep_for(20ms);
  reads->interrupt();
  ASSERT_EQ(waited.wait_for(kGenerous), std::future_status::ready) << "the interrupt did not end the wait";
  EXPECT_EQ(waited.get(), std::nullopt);
}

}  // namespace
