// A fixture with a running engine over the simulated bus, and a stand-in for
// the grab thread's command side: it serves pause requests and sends every
// queued command, as the grab loop does before each frame query.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "engine.h"
#include "sim_fixture.h"

namespace framegate::test {

using Bytes = std::vector<std::uint8_t>;

class DrainThread {
 public:
  explicit DrainThread(std::shared_ptr<RunningEngine> running);
  ~DrainThread();  // the engine must be stopping
  DrainThread(const DrainThread&) = delete;
  DrainThread& operator=(const DrainThread&) = delete;

  // While held the thread neither pauses nor sends, as during a long frame read.
  std::atomic<bool> hold{false};
  // Passes made; a pass started after a command was queued has sent it.
  std::atomic<int> passes{0};
  // Passes woken by a queued command or a pause request, held ones too.
  std::atomic<int> wakeUps{0};

  // Waits until a whole pass has run since the call.
  ::testing::AssertionResult settle();

 private:
  std::shared_ptr<RunningEngine> running_;
  std::thread thread_;
};

class RunningEngineTest : public SimBusTest {
 protected:
  void TearDown() override;

  // Finds the cameras on the bus (a scenario loaded before), puts `devices`
  // into the working set and classifies them from their module numbers, as
  // engine start does.
  void classifyDevices(const std::vector<std::int32_t>& devices);
  // load + classifyDevices + the running engine's objects.
  void start(std::string_view scenario, const std::vector<std::int32_t>& devices = {1});
  void startDrainThread();
  // Sends dev's queued commands on this thread, as the grab thread would.
  void drain(std::int32_t dev = 1) { running->drainCommands(dev); }
  // EP1 OUT transfers of bus device `busIndex` since the last call for it.
  std::vector<Bytes> sent(std::size_t busIndex = 0);
  // Every command that expects a reply is followed by that reply before any
  // other EP1 transfer: no two exchanges interleaved.
  void expectExchangesApart();

  std::shared_ptr<RunningEngine> running;
  std::unique_ptr<DrainThread> drainThread;

 private:
  // Moves the bus trace into history_ and unread_.
  void collectTrace();
  std::vector<kvsim::TraceEntry> history_;  // since the engine was set up
  std::vector<kvsim::TraceEntry> unread_;   // not yet returned by sent()
};

}  // namespace framegate::test
