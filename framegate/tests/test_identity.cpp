// Module and serial numbers, firmware versions and camera types read from the
// simulated cameras, and what a failed exchange leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "camera_types.h"
#include "sim_fixture.h"

namespace {

using framegate::test::IdentityRead;
using framegate::test::readIdentity;
using framegate::test::SimBusTest;
using framegate::test::trimmed;

bool isEmpty(const std::array<char, 16>& buffer) {
  return std::all_of(buffer.begin(), buffer.begin() + 15, [](char c) { return c == 0; });
}

using IdentityTest = SimBusTest;

TEST_F(IdentityTest, EveryCameraTypeIsReadAndClassified) {
  load("camera-types");
  ASSERT_EQ(CCDUSB_InitDevice(), 7);
  for (std::int32_t dev = 1; dev <= 7; ++dev) {
    const kvsim::CameraSetup setup = camera(static_cast<std::size_t>(dev - 1))->setup();
    const IdentityRead read = readIdentity(dev);
    ASSERT_EQ(read.result, 1) << "device " << dev;
    // The 14 bytes as the camera stores them, padding included, then a NUL.
    EXPECT_EQ(std::memcmp(read.moduleNo.data(), setup.moduleNo.data(), 14), 0) << "device " << dev;
    EXPECT_EQ(std::memcmp(read.serialNo.data(), setup.serialNo.data(), 14), 0) << "device " << dev;
    EXPECT_EQ(read.moduleNo[14], '\0');
    EXPECT_EQ(read.serialNo[14], '\0');
    EXPECT_EQ(read.moduleNo[15], 'X');  // nothing written past the 15 bytes

    framegate::ModuleNo moduleNo;
    std::memcpy(moduleNo.data(), read.moduleNo.data(), moduleNo.size());
    const auto classified = framegate::classify(moduleNo);
    EXPECT_EQ(classified.cameraType, setup.cameraType) << trimmed(read.moduleNo);
    EXPECT_EQ(classified.timingClass, framegate::kTimingClassOfType[static_cast<std::size_t>(setup.cameraType)]);
  }
  EXPECT_EQ(trimmed(readIdentity(2).moduleNo), "LYN-3648E");
  for (std::size_t index = 0; index < 7; ++index) EXPECT_TRUE(camera(index)->violations().empty());
}

TEST_F(IdentityTest, AFourteenCharacterModuleNumberGetsItsNul) {
  load("default");
  camera(0)->setIdentity(kvsim::identityField("LYN-2048-ABCDE"), kvsim::identityField("S1"));
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  const IdentityRead read = readIdentity(1);
  ASSERT_EQ(read.result, 1);
  EXPECT_EQ(std::string(read.moduleNo.data()), "LYN-2048-ABCDE");
  EXPECT_EQ(std::string(read.serialNo.data()), "S1");
}

TEST_F(IdentityTest, FirmwareVersionIsTheUsbControllers) {
  load("default");
  camera(0)->setFirmware(kvsim::FirmwareField::UsbController, {3, 1, 4});
  camera(0)->setFirmware(kvsim::FirmwareField::Application, {9, 9, 9});
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  EXPECT_EQ(CCDUSB_GetDeviceFirmwareVersion(1), 0x030104);
  camera(0)->setFirmware(kvsim::FirmwareField::UsbController, {255, 0, 255});
  EXPECT_EQ(CCDUSB_GetDeviceFirmwareVersion(1), 0xFF00FF);
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(IdentityTest, AFailedExchangeGivesMinusTwoAndEmptyBuffers) {
  const struct {
    const char* what;
    kvsim::ReplyFault fault;
  } cases[] = {
      {"no reply", kvsim::ReplyFault::Silent},
      {"half a reply", kvsim::ReplyFault::Short},
  };
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  // A good read first, so that stale reply bytes would be at hand.
  ASSERT_EQ(readIdentity(1).result, 1);
  ASSERT_GT(CCDUSB_GetDeviceFirmwareVersion(1), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    camera(0)->setReplyFault(0x21, c.fault);
    camera(0)->setReplyFault(0x01, c.fault);
    const IdentityRead read = readIdentity(1);
    EXPECT_EQ(read.result, -2);
    EXPECT_TRUE(isEmpty(read.moduleNo));
    EXPECT_TRUE(isEmpty(read.serialNo));
    EXPECT_EQ(CCDUSB_GetDeviceFirmwareVersion(1), -2);
  }
  camera(0)->setReplyFault(0x21, kvsim::ReplyFault::None);
  EXPECT_EQ(readIdentity(1).result, 1);
}

TEST_F(IdentityTest, ATransportFailureGivesMinusTwo) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  const struct {
    const char* what;
    kvsim::Fault fault;
    std::uint8_t endpoint;
  } cases[] = {
      {"command not sent", kvsim::Fault::Fail, 0x01},
      {"reply not read", kvsim::Fault::Fail, 0x81},
      {"camera gone", kvsim::Fault::Disconnect, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvsim::bus().setFault(0, c.fault, c.endpoint);
    const IdentityRead read = readIdentity(1);
    EXPECT_EQ(read.result, -2);
    EXPECT_TRUE(isEmpty(read.moduleNo));
    EXPECT_EQ(CCDUSB_GetDeviceFirmwareVersion(1), -2);
    kvsim::bus().setFault(0, kvsim::Fault::None, c.endpoint);
    if (c.fault == kvsim::Fault::Disconnect) kvsim::bus().reconnect(0);
  }
}

TEST_F(IdentityTest, NilBuffersAreRefusedWithoutTraffic) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  char buffer[16] = {};
  EXPECT_EQ(CCDUSB_GetModuleNoSerialNo(1, nullptr, buffer), -1);
  EXPECT_EQ(CCDUSB_GetModuleNoSerialNo(1, buffer, nullptr), -1);
  EXPECT_EQ(camera(0)->commandsReceived(0x21), 0u);
}

TEST_F(IdentityTest, HostThreadsReadingAtOnceEachGetTheirOwnCamera) {
  load("eight-devices");
  ASSERT_EQ(CCDUSB_InitDevice(), 8);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (std::int32_t dev = 1; dev <= 4; ++dev) {
    threads.emplace_back([dev, &wrong] {
      const std::string expected = "EIGHT-" + std::to_string(dev);
      for (int i = 0; i < 25; ++i) {
        const IdentityRead read = readIdentity(dev);
        if (read.result != 1 || trimmed(read.serialNo) != expected) ++wrong;
        CCDUSB_AddDeviceToWorkingSet(dev);
        CCDUSB_ActiveDeviceInWorkingSet(dev, i % 2);
        CCDUSB_RemoveDeviceFromWorkingSet(dev);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
