// What only the simulated backend has: backend selection, scenarios, the
// bus's own clock and trace, and devices that change under the host.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "kv_fixture.h"
#include "kv_test_folders.h"
#include "sim_camera.h"
#include "kv_test_wait.h"

namespace kvtest {

const char kTestBackend[] = "sim";

namespace {

using namespace std::chrono_literals;

class SimBackend : public KvTest {};
KV_BACKEND_SUITE(SimBackend);

TEST_P(SimBackend, AnUnknownBackendIsRefusedWithAMessage) {
  add(camera());
  env.set("KVUSB_BACKEND", "cypress");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KVUSBInit(0), -1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("KVUSB_BACKEND"), std::string::npos);
  EXPECT_EQ(KVCypressDevices(), 0);
}

TEST_P(SimBackend, AnUnknownScenarioIsRefusedWithAMessage) {
  env.set("KVUSB_SIM_SCENARIO", "no-such-scenario");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KVUSBInit(0), -1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("no-such-scenario"), std::string::npos);
  EXPECT_EQ(bus().size(), 0u);
}

TEST_P(SimBackend, LoadsTheScenarioOnAnEmptyBus) {
  const auto names = kvsim::scenarioNames();
  if (names.empty()) GTEST_SKIP() << "no built-in scenarios";
  env.set("KVUSB_SIM_SCENARIO", names.front());
  EXPECT_EQ(KVUSBInit(0), 1);
  EXPECT_GT(bus().size(), 0u);
  EXPECT_EQ(KVCypressDevices(), static_cast<std::int32_t>(bus().size()));
}

TEST_P(SimBackend, CamerasKeepTheirStateInTheFolderTheEnvironmentNames) {
  kv::test::TempFolder folder;
  env.set("KVUSB_SIM_SCENARIO", "eeprom-model");
  env.set("KVUSB_SIM_STATE", folder.path().string());
  ASSERT_EQ(KVUSBInit(0), 1);
  ASSERT_EQ(bus().size(), 1u);
  kvsim::cameraAt(bus(), 0)->setEeprom(0x300, std::vector<std::uint8_t>{0x5A});
  EXPECT_TRUE(std::filesystem::exists(folder / "eeprom-model-0.kvsim"));
}

TEST_P(SimBackend, ABusWithDevicesIsLeftAsItIs) {
  add(camera());
  env.set("KVUSB_SIM_SCENARIO", "no-such-scenario");
  EXPECT_EQ(KVUSBInit(0), 1);
  EXPECT_EQ(bus().size(), 1u);
}

TEST_P(SimBackend, ReconnectReEnumeratesTheDevice) {
  startOne();
  ASSERT_EQ(KVReConnectDevice(), 1);
  const auto reconnects = traced(Kind::Reconnect);
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].device, 0u);
  EXPECT_FALSE(bus().isOpen(0));
}

TEST_P(SimBackend, ShowsTheEndpointParametersTheHostSet) {
  startOne();
  EXPECT_EQ(bus().endpointSettings(0, 0x82).timeoutMs, 0) << "nothing set yet";
  ASSERT_EQ(KVSetEPParameters(0x82, 500, 0x200000), 1);
  ASSERT_EQ(KVSetEPParameters(0x81, 0, 64), 1);
  EXPECT_EQ(bus().endpointSettings(0, 0x82).timeoutMs, 500);
  EXPECT_EQ(bus().endpointSettings(0, 0x82).transferSize, 0x200000u);
  EXPECT_EQ(bus().endpointSettings(0, 0x81).timeoutMs, 1);
  EXPECT_EQ(KVSetEPParameters(0x82, -5, 64), -1);
  EXPECT_EQ(bus().endpointSettings(0, 0x82).timeoutMs, 500);
}

TEST_P(SimBackend, TraceCarriesTheBusClock) {
  startOne();
  const auto start = bus().now();
  bus().advanceClock(5ms);
  const Bytes query{0x21, 0x01, 0x00};
  ASSERT_EQ(KVBulkOutEP1_SendData(query.data(), 3), 3);
  const auto writes = traced(Kind::Write);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].time - start, 5ms);
}

TEST_P(SimBackend, TheVirtualClockMovesOnlyWhenAsked) {
  bus().setVirtualClock(false);
  EXPECT_THROW(bus().advanceClock(1ms), std::logic_error);
  bus().setVirtualClock(true);
  const auto t = bus().now();
  std::this_thread::sleep_for(2ms);
  EXPECT_EQ(bus().now(), t);
}

TEST_P(SimBackend, ADeviceWithoutAModelSwallowsCommands) {
  bus().add(camera(), nullptr);
  start(1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  const Bytes query{0x21, 0x01, 0x00};
  EXPECT_EQ(KVBulkOutEP1_SendData(query.data(), 3), 3);
}

TEST_P(SimBackend, AClearedBusLeavesOpenHandlesDead) {
  startOne();
  bus().clear();
  const Bytes query{0x21, 0x01, 0x00};
  EXPECT_EQ(KVBulkOutEP1_SendData(query.data(), 3), -1);
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 1), 0);
}

TEST_P(SimBackend, DataFromAnotherThreadEndsAWait) {
  bus().setVirtualClock(false);
  startOne();
  // The data comes once the read is waiting for it.
  std::thread device([this] {
    EXPECT_TRUE(kv::test::wait_until([this] { return position(Kind::ReadQueued, 0x82) >= 0; }, 60s,
                                     "the read on EP2 to start"));
    bus().port(0).queueIn(0x82, Bytes(100, 7));
  });
  std::vector<std::uint8_t> buffer(512);
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), 512), 100);
  device.join();
}

TEST_P(SimBackend, ADisconnectedDeviceSendsNothing) {
  startOne();
  bus().setFault(0, kvsim::Fault::Disconnect);
  bus().port(0).queueIn(0x82, Bytes(100, 7));
  bus().reconnect(0);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  ASSERT_EQ(KVSetEPParameters(0x82, 10, 512), 1);
  std::vector<std::uint8_t> buffer(512);
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), 512), -1);
}

TEST_P(SimBackend, OutOfRangeIndicesThrow) {
  EXPECT_THROW(bus().setFault(3, kvsim::Fault::Fail), std::out_of_range);
  EXPECT_THROW(bus().port(0), std::out_of_range);
}

}  // namespace
}  // namespace kvtest
