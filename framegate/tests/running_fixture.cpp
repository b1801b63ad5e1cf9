#include "running_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "camera_types.h"
#include "kv_test_wait.h"

namespace framegate::test {

using namespace std::chrono_literals;

DrainThread::DrainThread(std::shared_ptr<RunningEngine> running)
    : running_(std::move(running)), thread_([this] {
        RunningEngine& engine = *running_;
        while (!engine.events.stopped()) {
          if (!hold && !engine.faulted()) {
            engine.pause.serve();
            for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) {
              if (!engine.isServed(dev)) continue;
              engine.grab.CurrentDeviceID = dev;
              engine.drainCommands(dev);
            }
          }
          ++passes;
          if (engine.events.waitAny({EngineEvent::PelvarCommandQueueEvent}, 2ms)) ++wakeUps;
        }
      }) {}

DrainThread::~DrainThread() { thread_.join(); }

::testing::AssertionResult DrainThread::settle() {
  const int from = passes;
  return kv::test::wait_until([&] { return passes >= from + 2; }, 60s, "a whole pass of the drain thread");
}

void RunningEngineTest::TearDown() {
  engine().stopEngine();
  drainThread.reset();
  running.reset();
  history_.clear();
  unread_.clear();
  SimBusTest::TearDown();
}

void RunningEngineTest::classifyDevices(const std::vector<std::int32_t>& devices) {
  kvsim::bus().setTracing(true);
  ASSERT_GE(CCDUSB_InitDevice(), *std::max_element(devices.begin(), devices.end()));
  for (std::int32_t dev : devices) {
    ASSERT_EQ(CCDUSB_AddDeviceToWorkingSet(dev), 1);
    const IdentityRead read = readIdentity(dev);
    ASSERT_EQ(read.result, 1);
    ModuleNo moduleNo;
    std::memcpy(moduleNo.data(), read.moduleNo.data(), moduleNo.size());
    const Classification classified = framegate::classify(moduleNo);
    DeviceSlot& slot = engine().devices().slot(dev);
    slot.cameraType = classified.cameraType;
    slot.timingClass = classified.timingClass;
    slot.bitMode = 8;
    slot.eepromFlag = hasEepromFlag(classified.cameraType, moduleNo);
  }
  kvsim::bus().clearTrace();
  history_.clear();
  unread_.clear();
}

void RunningEngineTest::start(std::string_view scenario, const std::vector<std::int32_t>& devices) {
  load(scenario);
  classifyDevices(devices);
  running = engine().openRunningEngine();
  ASSERT_TRUE(running);
}

void RunningEngineTest::startDrainThread() { drainThread = std::make_unique<DrainThread>(running); }

void RunningEngineTest::collectTrace() {
  const std::vector<kvsim::TraceEntry> trace = kvsim::bus().trace();
  kvsim::bus().clearTrace();
  history_.insert(history_.end(), trace.begin(), trace.end());
  unread_.insert(unread_.end(), trace.begin(), trace.end());
}

std::vector<Bytes> RunningEngineTest::sent(std::size_t busIndex) {
  collectTrace();
  std::vector<Bytes> writes;
  std::erase_if(unread_, [&](const kvsim::TraceEntry& entry) {
    if (entry.device != busIndex) return false;
    if (entry.kind == kvsim::TraceEntry::Kind::Write && entry.endpoint == 0x01) writes.push_back(entry.data);
    return true;
  });
  return writes;
}

void RunningEngineTest::expectExchangesApart() {
  collectTrace();
  constexpr std::uint8_t kWithReply[] = {0x01, 0x21, 0x23, 0x25, 0x26, 0x33, 0x41, 0x62};
  bool awaitingReply = false;
  std::size_t device = 0;
  for (const kvsim::TraceEntry& entry : history_) {
    const bool ep1Write = entry.kind == kvsim::TraceEntry::Kind::Write && entry.endpoint == 0x01;
    const bool ep1Reply = entry.kind == kvsim::TraceEntry::Kind::ReadDone && entry.endpoint == 0x81;
    if (ep1Write) {
      EXPECT_FALSE(awaitingReply) << "command sent while device " << device << " owed a reply";
      awaitingReply = !entry.data.empty() &&
                      std::find(std::begin(kWithReply), std::end(kWithReply), entry.data[0]) != std::end(kWithReply);
      device = entry.device;
    } else if (ep1Reply) {
      EXPECT_EQ(entry.device, device);
      awaitingReply = false;
    }
  }
}

}  // namespace framegate::test
