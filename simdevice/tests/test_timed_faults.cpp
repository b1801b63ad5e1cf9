// The fault scenarios, as a USB host sees them through the host side of the
// bus: on the virtual clock, a device that works for three seconds of frames
// and then leaves the bus, stops answering on EP2 or babbles, with the results
// that libusb gives for each on a real device.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "kvsim_host.h"
#include "sim_camera.h"

namespace {

using namespace std::chrono_literals;
using kvsim::Error;
using Bytes = std::vector<std::uint8_t>;

int code(Error e) { return static_cast<int>(e); }

class TimedFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.clear();
    bus.setVirtualClock(true);
  }
  void TearDown() override {
    bus.clear();
    bus.setVirtualClock(false);
  }

  // Puts the scenario on the bus and opens its one device.
  void start(const std::string& scenario) {
    ASSERT_TRUE(kvsim::loadScenario(scenario, bus));
    ASSERT_TRUE(openDevice());
    frameBytes = kvsim::frameShape(1, kvsim::cameraAt(bus, 0)->settings().bitMode).bytes;
  }

  bool openDevice() {
    const auto attached = kvsim_host_bus()->attached();
    if (attached.size() != 1) return false;
    device = attached.front();
    return device->open(handle) == 0;
  }

  int send(const Bytes& command) { return device->bulkOut(handle, 0x01, command, 1000); }

  // One EP2 read of `bytes`, ended by its result (the clock moves with it).
  int read(std::size_t bytes, unsigned timeoutMs = 500, const Bytes& request = {}) {
    buffer.assign(bytes, 0);
    kvsim::HostDevice::ReadId id = 0;
    const int queued = device->submitIn(handle, 0x82, buffer, timeoutMs, id);
    if (queued < 0) return queued;
    if (!request.empty() && send(request) < 0) device->cancelIn(id);
    return device->waitIn(id, kvsim::Clock::time_point::max()).value_or(code(Error::Io));
  }

  // Asks the camera for one frame and reads it, as the engine does.
  int readFrame() { return read(frameBytes, 500, {0x34, 0x01, 0x01}); }

  // The reply to a ready query on EP1: 3 bytes when the camera answers.
  int readyQuery() {
    if (send({0x33, 0x01, 0x00}) < 0) return -1;
    Bytes reply(64);
    kvsim::HostDevice::ReadId id = 0;
    if (device->submitIn(handle, 0x81, reply, 500, id) < 0) return -1;
    return device->waitIn(id, kvsim::Clock::time_point::max()).value_or(-1);
  }

  kvsim::Clock::duration since(kvsim::Clock::time_point t) const { return bus.now() - t; }

  kvsim::Bus& bus = kvsim::bus();
  std::shared_ptr<kvsim::HostDevice> device;
  kvsim::HostDevice::Handle handle = 0;
  std::size_t frameBytes = 0;
  Bytes buffer;
};

TEST_F(TimedFaults, EveryFaultScenarioIsTheDefaultSpectrometer) {
  const auto reference = kvsim::scenarioDevices("default");
  ASSERT_TRUE(reference);
  for (const char* name : {"unplug", "unplug-replug", "stall", "babble"}) {
    const auto devices = kvsim::scenarioDevices(name);
    ASSERT_TRUE(devices) << name;
    ASSERT_EQ(devices->size(), 1u) << name;
    EXPECT_EQ(devices->front().camera.serialNo, reference->front().camera.serialNo) << name;
    EXPECT_FALSE(devices->front().events.empty()) << name;
  }
  EXPECT_TRUE(reference->front().events.empty());
}

// Commands alone start nothing: the three seconds count from the first frame request.
TEST_F(TimedFaults, TheClockStartsWithTheFirstFrameRequest) {
  start("unplug");
  bus.advanceClock(10s);
  EXPECT_EQ(readyQuery(), 3);
  const auto first = bus.now();
  EXPECT_EQ(readFrame(), static_cast<int>(frameBytes));
  bus.advanceClock(2900ms - since(first));
  EXPECT_EQ(readFrame(), static_cast<int>(frameBytes));
  EXPECT_EQ(kvsim_host_bus()->attached().size(), 1u);
}

// A read pending when the device leaves ends at that moment with NO_DEVICE,
// not at its time-out; from then on it is gone.
TEST_F(TimedFaults, UnplugEndsEveryTransferWithNoDevice) {
  start("unplug");
  const auto first = bus.now();
  ASSERT_EQ(readFrame(), static_cast<int>(frameBytes));
  bus.advanceClock(2800ms - since(first));
  EXPECT_EQ(read(frameBytes, 1000), code(Error::NoDevice));
  EXPECT_EQ(since(first), 3s);
  EXPECT_EQ(send({0x33, 0x01, 0x00}), code(Error::NoDevice));
  kvsim::HostDevice::ReadId id = 0;
  EXPECT_EQ(device->submitIn(handle, 0x82, buffer, 500, id), code(Error::NoDevice));
  EXPECT_EQ(device->reset(handle), code(Error::NoDevice));
  EXPECT_EQ(device->open(handle), code(Error::NoDevice));
  EXPECT_TRUE(kvsim_host_bus()->attached().empty());
  bus.advanceClock(60s);
  EXPECT_TRUE(kvsim_host_bus()->attached().empty()) << "it does not come back";
}

TEST_F(TimedFaults, UnplugReplugBringsTheDeviceBackThreeSecondsLater) {
  start("unplug-replug");
  const auto first = bus.now();
  ASSERT_EQ(readFrame(), static_cast<int>(frameBytes));
  bus.advanceClock(3500ms - since(first));
  EXPECT_EQ(send({0x33, 0x01, 0x00}), code(Error::NoDevice));
  EXPECT_TRUE(kvsim_host_bus()->attached().empty());
  bus.advanceClock(6s - since(first));
  const auto stale = handle;
  ASSERT_TRUE(openDevice()) << "listed and opened again";
  EXPECT_NE(handle, stale);
  EXPECT_EQ(device->bulkOut(stale, 0x01, Bytes{0x33, 0x01, 0x00}, 1000), code(Error::NoDevice))
      << "a handle from before the unplug stays dead";
  bus.advanceClock(10ms);
  EXPECT_EQ(readFrame(), static_cast<int>(frameBytes));
  bus.advanceClock(60s);
  EXPECT_EQ(readFrame(), static_cast<int>(frameBytes)) << "it does not leave again";
}

// EP2 goes silent: each read runs to its own time-out, EP1 still answers, and
// the host's reset of the camera ends it.
TEST_F(TimedFaults, StallTimesOutFrameReadsUntilTheCameraIsReset) {
  start("stall");
  const auto first = bus.now();
  ASSERT_EQ(readFrame(), static_cast<int>(frameBytes));
  bus.advanceClock(3s - since(first));
  const auto before = bus.now();
  EXPECT_EQ(readFrame(), code(Error::Timeout));
  EXPECT_EQ(since(before), 500ms);
  EXPECT_EQ(readFrame(), code(Error::Timeout));
  EXPECT_EQ(readyQuery(), 3);
  EXPECT_EQ(kvsim_host_bus()->attached().size(), 1u);
  ASSERT_EQ(device->reset(handle), 0);
  bus.advanceClock(10ms);
  EXPECT_EQ(readFrame(), static_cast<int>(frameBytes));
}

TEST_F(TimedFaults, BabbleOverflowsFrameReadsUntilTheCameraIsReEnumerated) {
  start("babble");
  const auto first = bus.now();
  ASSERT_EQ(readFrame(), static_cast<int>(frameBytes));
  bus.advanceClock(3s - since(first));
  EXPECT_EQ(readFrame(), code(Error::Overflow));
  EXPECT_EQ(readyQuery(), 3);
  ASSERT_EQ(device->reenumerate(handle), 0);
  ASSERT_TRUE(openDevice());
  bus.advanceClock(10ms);
  EXPECT_EQ(readFrame(), static_cast<int>(frameBytes));
}

}  // namespace
