// GPIO reads through the grab thread and EEPROM pages exchanged directly, with
// the engine stopped and running: the bytes, the address rules per camera, the
// pause hand-over and the failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <future>
#include <numeric>
#include <optional>

#include "kv_test_wait.h"
#include "running_fixture.h"

namespace {

using framegate::engine;
using framegate::test::Bytes;
using framegate::test::RunningEngineTest;
using kv::test::wait_until;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A wait set to this never ends by itself while a test runs: when it ends,
// the event the test is about has ended it.
constexpr std::chrono::milliseconds kNever = std::chrono::hours(1);

// Runs a host call on a thread of its own and gives its result once it has
// returned. A call still waiting after a generous bound fails the test; the
// engine stop then ends its wait.
std::optional<std::int32_t> resultOf(std::function<std::int32_t()> call) {
  auto result = std::async(std::launch::async, std::move(call));
  if (result.wait_for(60s) == std::future_status::ready) return result.get();
  ADD_FAILURE() << "the call still waits";
  engine().stopEngine();
  return std::nullopt;
}

using GpioTest = RunningEngineTest;

TEST_F(GpioTest, WritesTheOutputsAndReadsTheInputs) {
  start("type-1");
  startDrainThread();
  camera(0)->setGpioInputs(0xA5);
  std::uint8_t inputs = 0;
  ASSERT_EQ(CCDUSB_SetGPIOInOut(1, 0x05, &inputs), 1);
  EXPECT_EQ(inputs, 0xA5);
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0x40, 0x02, 0x01, 0x05}, {0x41, 0x01, 0x00}}));
  EXPECT_EQ(camera(0)->settings().gpioOutput, 0x05);
  TFrameSetting setting;
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &setting), 1);
  EXPECT_EQ(setting.GpioOutput, 0x05);
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(GpioTest, AReadTheGrabThreadCannotServeIsRefusedAtOnce) {
  start("type-1");
  startDrainThread();
  std::uint8_t inputs = 0x77;
  ASSERT_EQ(CCDUSB_ActiveDeviceInWorkingSet(1, 0), 1);
  EXPECT_EQ(CCDUSB_SetGPIOInOut(1, 0x05, &inputs), -2);
  ASSERT_EQ(CCDUSB_ActiveDeviceInWorkingSet(1, 1), 1);
  running->raiseFault();
  EXPECT_EQ(CCDUSB_SetGPIOInOut(1, 0x05, &inputs), -2);
  EXPECT_EQ(inputs, 0x77);
  ASSERT_TRUE(drainThread->settle());
  EXPECT_TRUE(sent().empty());
}

TEST_F(GpioTest, AReadWithoutAReplyFaultsTheEngine) {
  start("type-1");
  startDrainThread();
  camera(0)->setReplyFault(0x41, kvsim::ReplyFault::Silent);
  // The read goes out and its reply never comes: the fault, not the wait's end, answers.
  running->hostWaits.gpioReadPerDevice = kNever;
  EXPECT_EQ(resultOf([] {
              std::uint8_t inputs = 0;
              return CCDUSB_SetGPIOInOut(1, 0x05, &inputs);
            }),
            -2);
  EXPECT_TRUE(running->faulted());
}

// A camera whose input pins are wired to its output pins.
class LoopbackCamera : public kvsim::DeviceModel {
 public:
  explicit LoopbackCamera(std::shared_ptr<kvsim::CameraModel> camera) : camera_(std::move(camera)) {}
  void onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) override {
    camera_->setGpioInputs(camera_->settings().gpioOutput);
    camera_->onEp1Out(port, data);
  }

 private:
  std::shared_ptr<kvsim::CameraModel> camera_;
};

TEST_F(GpioTest, ATimedOutReadNeverAnswersTheNextCall) {
  kvsim::CameraSetup setup;
  setup.moduleNo = kvsim::identityField("LYN-3648");
  kvsim::bus().add({}, std::make_shared<LoopbackCamera>(std::make_shared<kvsim::CameraModel>(setup)));
  classifyDevices({1});
  running = engine().openRunningEngine();
  startDrainThread();
  drainThread->hold = true;  // the grab thread is busy elsewhere
  // A pass that began before the hold could still send the read below.
  ASSERT_TRUE(drainThread->settle());

  running->hostWaits.gpioReadPerDevice = 300ms;
  std::uint8_t first = 0;
  const auto begin = Clock::now();
  EXPECT_EQ(CCDUSB_SetGPIOInOut(1, 0x11, &first), -2);
  EXPECT_GE(Clock::now() - begin, 300ms);  // the wait for the one device served

  // The second call's commands queue behind the first call's read; the
  // first read is answered first and must not be taken for the second.
  auto second = std::async(std::launch::async, [] {
    std::uint8_t inputs = 0;
    const std::int32_t result = CCDUSB_SetGPIOInOut(1, 0x22, &inputs);
    return std::pair{result, inputs};
  });
  ASSERT_TRUE(wait_until([&] { return running->commandQueues[0].GetElementUsedCount() >= 4; }, 60s,
                         "the second call's commands in the queue"));
  drainThread->hold = false;
  const auto [result, inputs] = second.get();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(inputs, 0x22);
  EXPECT_EQ(sent(), (std::vector<Bytes>{
                        {0x40, 0x02, 0x01, 0x11}, {0x41, 0x01, 0x00}, {0x40, 0x02, 0x01, 0x22}, {0x41, 0x01, 0x00}}));
}

using EepromTest = RunningEngineTest;

TEST_F(EepromTest, PagesGoOutAsWrittenAndComeBackAsStored) {
  load("type-5");
  classifyDevices({1});
  const std::uint8_t page[] = {0xAA, 0xBB, 0xCC};
  EXPECT_EQ(CCDUSB_WritePhysicalEeprom(1, 0x4020, 3, page), 3);
  EXPECT_EQ(camera(0)->eeprom(0x4020, 3), (Bytes{0xAA, 0xBB, 0xCC}));
  std::uint8_t back[3] = {};
  EXPECT_EQ(CCDUSB_ReadPhysicalEeprom(1, 0x4020, 3, back), 3);
  EXPECT_EQ(Bytes(back, back + 3), (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0x25, 0x05, 0x40, 0x20, 0xAA, 0xBB, 0xCC}, {0x26, 0x03, 0x40, 0x20, 0x03}}));
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(EepromTest, AddressRulesPerCamera) {
  // Bus device 1 is type 1 with a module number ending in 'E'; device 5 is type 4.
  load("camera-types");
  classifyDevices({2, 5});
  std::uint8_t page[32] = {};
  const struct {
    std::int32_t dev, address, count, result;
  } cases[] = {
      {2, 0x3100, 1, -3},  // the flag raises the lowest address
      {2, 0x3FFF, 1, -3},      {2, 0x4000, 1, 1},
      {5, 0x3100, 1, 1},       {5, 0x30FF, 1, -3},
      {5, 0x4000, 0, -3},      {5, 0x4000, 33, -3},
      {5, 0x4000, 32, 32},     {5, 0x10000, 1, -3},
      {5, 0xFFFF, 1, 1},       {5, 0xFFE0, 32, 32},
      {5, 0xFFF0, 32, -3},  // would run past the end
      {5, -1, 1, -3},          {5, 0, 1, -3},
      {5, 1, 32, -3},          {5, 0x7FFFFFE0, 32, -3},
      {5, 0x7FFFFFF0, 32, -3},  // the end lies past INT32_MAX
      {5, 0x7FFFFFFF, 1, -3},  {5, std::numeric_limits<std::int32_t>::min(), 32, -3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CCDUSB_WritePhysicalEeprom(c.dev, c.address, c.count, page), c.result)
        << "write device " << c.dev << " at " << c.address << ", " << c.count << " bytes";
    EXPECT_EQ(CCDUSB_ReadPhysicalEeprom(c.dev, c.address, c.count, page), c.result)
        << "read device " << c.dev << " at " << c.address << ", " << c.count << " bytes";
    // Nothing goes out for a refused page.
    const bool nothingSent = sent(static_cast<std::size_t>(c.dev - 1)).empty();
    if (c.result < 0) {
      EXPECT_TRUE(nothingSent) << c.address << ", " << c.count << " bytes";
    }
  }
  EXPECT_EQ(CCDUSB_WritePhysicalEeprom(5, 0x4000, 1, nullptr), -1);
  EXPECT_EQ(CCDUSB_ReadPhysicalEeprom(5, 0x4000, 1, nullptr), -1);
  EXPECT_TRUE(camera(1)->violations().empty());
  EXPECT_TRUE(camera(4)->violations().empty());
}

TEST_F(EepromTest, AFailedExchangeIsReportedAndLeavesTheCallersBytes) {
  load("type-5");
  classifyDevices({1});
  const struct {
    const char* what;
    std::uint8_t opcode;
    kvsim::ReplyFault fault;
  } cases[] = {
      {"read refused", 0x26, kvsim::ReplyFault::Refused},
      {"read reply cut short", 0x26, kvsim::ReplyFault::Short},
      {"read without a reply", 0x26, kvsim::ReplyFault::Silent},
      {"write without a reply", 0x25, kvsim::ReplyFault::Silent},
      {"write reply cut short", 0x25, kvsim::ReplyFault::Short},
  };
  for (const auto& c : cases) {
    camera(0)->setReplyFault(c.opcode, c.fault);
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    const std::int32_t result = c.opcode == 0x25 ? CCDUSB_WritePhysicalEeprom(1, 0x4000, 4, bytes)
                                                 : CCDUSB_ReadPhysicalEeprom(1, 0x4000, 4, bytes);
    EXPECT_EQ(result, -4) << c.what;
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{1, 2, 3, 4})) << c.what;
    camera(0)->setReplyFault(c.opcode, kvsim::ReplyFault::None);
  }
  kvsim::bus().setFault(0, kvsim::Fault::Disconnect);
  std::uint8_t bytes[4] = {};
  EXPECT_EQ(CCDUSB_ReadPhysicalEeprom(1, 0x4000, 4, bytes), -4);
}

// Writes `pages` pages from 0x4000 and reads them back through the engine.
void roundTrip(std::int32_t dev, int pages, std::uint8_t seed) {
  for (int p = 0; p < pages; ++p) {
    Bytes page(32);
    std::iota(page.begin(), page.end(), static_cast<std::uint8_t>(seed + p));
    const std::int32_t address = 0x4000 + 32 * p;
    ASSERT_EQ(CCDUSB_WritePhysicalEeprom(dev, address, 32, page.data()), 32) << address;
    Bytes back(32);
    ASSERT_EQ(CCDUSB_ReadPhysicalEeprom(dev, address, 32, back.data()), 32) << address;
    ASSERT_EQ(back, page) << address;
  }
}

TEST_F(EepromTest, PagesRoundTripWhileSettingsFlowToTheCamera) {
  start("type-5");
  startDrainThread();
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (std::int32_t us = 10; !done; us = us % 60000 + 10) CCDUSB_SetExposureTime(1, us, 0);
  });
  roundTrip(1, 48, 0x10);
  done = true;
  host.join();
  ASSERT_TRUE(drainThread->settle());
  Bytes expected(32);
  std::iota(expected.begin(), expected.end(), std::uint8_t{0x10 + 47});
  EXPECT_EQ(camera(0)->eeprom(0x4000 + 32 * 47, 32), expected);
  expectExchangesApart();
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(EepromTest, AnExchangeReachesTheDeviceAskedForWhileTheGrabThreadWorksOnAnother) {
  load("type-5");
  load("type-5");
  classifyDevices({1, 2});
  running = engine().openRunningEngine();
  ASSERT_EQ(CCDUSB_ActiveDeviceInWorkingSet(2, 0), 1);  // the grab thread serves device 1 only
  startDrainThread();
  running->grab.CurrentDeviceID = 1;
  const Bytes before = camera(0)->eeprom(0x4000, 64);
  roundTrip(2, 2, 0x40);
  EXPECT_EQ(camera(0)->eeprom(0x4000, 64), before);
  // Device 1 still gets its commands.
  ASSERT_EQ(CCDUSB_SetSoftTrigger(1), 1);
  ASSERT_TRUE(drainThread->settle());
  EXPECT_EQ(camera(0)->softTriggers(), 1u);
  EXPECT_EQ(camera(1)->softTriggers(), 0u);
  expectExchangesApart();
}

TEST_F(EepromTest, APauseThatIsNotReachedGivesUpAndIsForgotten) {
  start("type-5");
  startDrainThread();
  const std::uint8_t page[] = {0x5A};
  ASSERT_EQ(CCDUSB_WritePhysicalEeprom(1, 0x5000, 1, page), 1);
  drainThread->hold = true;  // a long frame read
  sent();

  // Each page function gives up after its own wait: the other one would never end.
  std::uint8_t back = 0;
  running->hostWaits = {.pauseForEepromWrite = kNever, .pauseForEepromRead = 200ms};
  auto begin = Clock::now();
  EXPECT_EQ(resultOf([&] { return CCDUSB_ReadPhysicalEeprom(1, 0x5000, 1, &back); }), -2);
  EXPECT_GE(Clock::now() - begin, 200ms);
  running->hostWaits = {.pauseForEepromWrite = 100ms, .pauseForEepromRead = kNever};
  begin = Clock::now();
  EXPECT_EQ(resultOf([&] { return CCDUSB_WritePhysicalEeprom(1, 0x5000, 1, page); }), -2);
  EXPECT_GE(Clock::now() - begin, 100ms);
  EXPECT_TRUE(sent().empty());
  running->hostWaits = {};

  // Back at work, the grab thread does not pause for the withdrawn requests...
  drainThread->hold = false;
  ASSERT_EQ(CCDUSB_SetSoftTrigger(1), 1);
  ASSERT_TRUE(drainThread->settle());
  EXPECT_EQ(camera(0)->softTriggers(), 1u);
  // ...and pauses for the next one.
  EXPECT_EQ(CCDUSB_ReadPhysicalEeprom(1, 0x5000, 1, &back), 1);
  EXPECT_EQ(back, 0x5A);
  expectExchangesApart();
}

TEST_F(EepromTest, AFaultedOrStoppingEngineEndsTheWaitAtOnce) {
  // The pause is never reached and never given up: only the stop and the fault end the wait.
  start("type-5");
  running->hostWaits.pauseForEepromRead = kNever;
  startDrainThread();
  drainThread->hold = true;
  ASSERT_TRUE(drainThread->settle());  // nothing left to wake it but the reader
  const int wakeUps = drainThread->wakeUps;
  auto reader = std::async(std::launch::async, [] {
    std::uint8_t byte = 0;
    return CCDUSB_ReadPhysicalEeprom(1, 0x4000, 1, &byte);
  });
  // The reader's pause request has woken the grab thread: it waits for the pause.
  ASSERT_TRUE(wait_until([&] { return drainThread->wakeUps > wakeUps; }, 60s, "the reader's pause request"));
  engine().stopEngine();
  ASSERT_EQ(reader.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(reader.get(), -2);
  TearDown();
  SetUp();

  start("type-5");
  running->hostWaits.pauseForEepromRead = kNever;
  startDrainThread();
  drainThread->hold = true;
  running->raiseFault();
  EXPECT_EQ(resultOf([] {
              std::uint8_t byte = 0;
              return CCDUSB_ReadPhysicalEeprom(1, 0x4000, 1, &byte);
            }),
            -2);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
