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
  ASSERT_EQ(woken.wait_for(5s), std::future_status::ready) << "the signal did not wake the waiter";
  EXPECT_EQ(woken.get(), EngineEvent::PelvarCommandQueueEvent);

  const auto start = Clock::now();
  auto stopped = onThread([events] { return events->waitAny({EngineEvent::PelvarCommandQueueEvent}); });
  std::this_thread::sleep_for(20ms);
  events->stop();
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready) << "the stop did not wake the waiter";
  EXPECT_EQ(stopped.get(), std::nullopt);
  EXPECT_FALSE(events->nap(10s));
  EXPECT_LT(Clock::now() - start, 5s);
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
  const PauseGate::Ticket ticket = gate.pause(1s);
  ASSERT_NE(ticket, 0u);
  const int pausedAt = grab.passes;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(grab.passes, pausedAt);  // no pass while paused
  gate.release(ticket);
  EXPECT_TRUE(wait_until([&] { return grab.passes > pausedAt; }, 2s, "a pass after the release"));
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
  EXPECT_TRUE(wait_until([&] { return grab.passes >= before + 3; }, 2s, "three passes after the withdrawal"));
  // The next request gets a real pause, not a stale acknowledgement.
  const PauseGate::Ticket ticket = gate.pause(1s);
  ASSERT_NE(ticket, 0u);
  const int pausedAt = grab.passes;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(grab.passes, pausedAt);
  gate.release(ticket);
  events.stop();
  gate.stop();
}

TEST(PauseGate, AFaultedOrStoppedEngineRefusesAtOnce) {
  EngineEvents events;
  PauseGate gate(events);
  std::thread faulter([&] {
    std::this_thread::sleep_for(20ms);
    gate.fault();
  });
  const auto start = Clock::now();
  EXPECT_EQ(gate.pause(10s), 0u);  // nobody serves; the fault ends the wait
  EXPECT_LT(Clock::now() - start, 5s);
  faulter.join();
  EXPECT_EQ(gate.pause(10s), 0u);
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
  ASSERT_NE(gate->pause(1s), 0u);
  // Never released: only the stop lets the thread end.
  events->stop();
  gate->stop();
  ASSERT_EQ(pauses.wait_for(5s), std::future_status::ready) << "the stop did not release the grab thread";
  EXPECT_EQ(pauses.get(), 1);
}

TEST(GpioReads, AWaiterTakesOnlyTheAnswerToItsOwnRead) {
  GpioReads reads;
  reads.publish(2, 1, 0x11);  // the answer to an earlier read that timed out
  std::thread grab([&] {
    std::this_thread::sleep_for(20ms);
    reads.publish(2, 2, 0x22);
  });
  EXPECT_EQ(reads.wait(2, 2, 5s), 0x22);
  grab.join();
  EXPECT_EQ(reads.wait(2, 3, 10ms), std::nullopt);
  EXPECT_EQ(reads.wait(1, 1, 0ms), std::nullopt);  // devices are apart
}

TEST(GpioReads, AnInterruptEndsEveryWait) {
  GpioReads reads;
  std::thread faulter([&] {
    std::this_thread::sleep_for(20ms);
    reads.interrupt();
  });
  const auto start = Clock::now();
  EXPECT_EQ(reads.wait(1, 1, 10s), std::nullopt);
  EXPECT_LT(Clock::now() - start, 5s);
  faulter.join();
}

}  // namespace
