// The engine's wake-ups, the pause hand-over with the grab thread and the GPIO
// answer hand-over, each between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine_events.h"
#include "gpio_reads.h"
#include "pause_gate.h"

namespace {

using framegate::EngineEvent;
using framegate::EngineEvents;
using framegate::GpioReads;
using framegate::PauseGate;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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
  EngineEvents events;
  std::thread signaller([&] {
    std::this_thread::sleep_for(20ms);
    events.signal(EngineEvent::PelvarCommandQueueEvent);
  });
  EXPECT_EQ(events.waitAny({EngineEvent::PelvarCommandQueueEvent, EngineEvent::PelvarRawDataQueueEvent}),
            EngineEvent::PelvarCommandQueueEvent);
  signaller.join();

  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    events.stop();
  });
  const auto start = Clock::now();
  EXPECT_EQ(events.waitAny({EngineEvent::PelvarCommandQueueEvent}), std::nullopt);
  EXPECT_FALSE(events.nap(10s));
  EXPECT_LT(Clock::now() - start, 5s);
  stopper.join();
  EXPECT_TRUE(events.stopped());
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
  const auto deadline = Clock::now() + 2s;
  while (grab.passes == pausedAt && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_GT(grab.passes, pausedAt);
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
  const auto deadline = Clock::now() + 2s;
  while (grab.passes < before + 3 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_GE(grab.passes, before + 3);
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
  EngineEvents events;
  PauseGate gate(events);
  std::atomic<bool> served{false};
  std::thread paused([&] {
    while (!events.stopped()) {
      gate.serve();
      served = true;
      events.waitAny({EngineEvent::PelvarCommandQueueEvent}, 5ms);
    }
  });
  ASSERT_NE(gate.pause(1s), 0u);
  // Never released: only the stop lets the thread end.
  events.stop();
  gate.stop();
  paused.join();
  EXPECT_TRUE(served);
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
