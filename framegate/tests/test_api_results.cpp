// Result codes of the C interface: device numbers, the working set, and every
// function on a stopped engine. Also what the library exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "sim_fixture.h"

namespace {

using framegate::test::SimBusTest;

struct DeviceCall {
  const char* name;
  std::function<std::int32_t(std::int32_t dev)> call;
};

// Every function that takes a device number, with otherwise good arguments;
// a nil frame from CCDUSB_GetCurrentFrame counts as -1.
std::vector<DeviceCall> deviceCalls() {
  static char moduleNo[16], serialNo[16];
  static std::uint8_t bytes[32], inputs;
  static std::uint16_t* frame;
  static TFrameSetting setting;
  return {
      {"GetModuleNoSerialNo", [](std::int32_t d) { return CCDUSB_GetModuleNoSerialNo(d, moduleNo, serialNo); }},
      {"GetDeviceFirmwareVersion", [](std::int32_t d) { return CCDUSB_GetDeviceFirmwareVersion(d); }},
      {"AddDeviceToWorkingSet", [](std::int32_t d) { return CCDUSB_AddDeviceToWorkingSet(d); }},
      {"RemoveDeviceFromWorkingSet", [](std::int32_t d) { return CCDUSB_RemoveDeviceFromWorkingSet(d); }},
      {"ActiveDeviceInWorkingSet", [](std::int32_t d) { return CCDUSB_ActiveDeviceInWorkingSet(d, 1); }},
      {"GetCurrentFrame", [](std::int32_t d) { return CCDUSB_GetCurrentFrame(d, &frame) ? 1 : -1; }},
      {"SetBitMode", [](std::int32_t d) { return CCDUSB_SetBitMode(d, 16); }},
      {"SetCameraWorkMode", [](std::int32_t d) { return CCDUSB_SetCameraWorkMode(d, 0); }},
      {"SetExposureTime", [](std::int32_t d) { return CCDUSB_SetExposureTime(d, 1000, 0); }},
      {"SetGains", [](std::int32_t d) { return CCDUSB_SetGains(d, 1, 1, 1); }},
      {"SetFrameTime", [](std::int32_t d) { return CCDUSB_SetFrameTime(d, 1000); }},
      {"SetSoftTrigger", [](std::int32_t d) { return CCDUSB_SetSoftTrigger(d); }},
      {"SetTriggerBurstCount", [](std::int32_t d) { return CCDUSB_SetTriggerBurstCount(d, 1); }},
      {"SetTriggerBurstFrameTime", [](std::int32_t d) { return CCDUSB_SetTriggerBurstFrameTime(d, 1000); }},
      {"SetOBDarkCompensation", [](std::int32_t d) { return CCDUSB_SetOBDarkCompensation(d, 1); }},
      {"SetGPIOConifg", [](std::int32_t d) { return CCDUSB_SetGPIOConifg(d, 0xFF); }},
      {"SetGPIOInOut", [](std::int32_t d) { return CCDUSB_SetGPIOInOut(d, 0, &inputs); }},
      {"GetFrameSetting", [](std::int32_t d) { return CCDUSB_GetFrameSetting(d, &setting); }},
      {"SetFrameSetting", [](std::int32_t d) { return CCDUSB_SetFrameSetting(d, &setting); }},
      {"WritePhysicalEeprom", [](std::int32_t d) { return CCDUSB_WritePhysicalEeprom(d, 0x4000, 4, bytes); }},
      {"ReadPhysicalEeprom", [](std::int32_t d) { return CCDUSB_ReadPhysicalEeprom(d, 0x4000, 4, bytes); }},
      {"ShowFactoryControlPanel", [](std::int32_t d) { return CCDUSB_ShowFactoryControlPanel(d, ""); }},
  };
}

using ApiResultsTest = SimBusTest;

TEST_F(ApiResultsTest, DevicesThatDoNotExistAreRefusedByEveryFunctionWithoutTraffic) {
  load("eight-devices");
  kvsim::bus().add({}, std::make_shared<kvsim::CameraModel>(kvsim::CameraSetup{}));
  kvsim::bus().setTracing(true);
  EXPECT_EQ(deviceCalls().size(), 22u);
  // Before discovery no device exists.
  for (const auto& c : deviceCalls()) EXPECT_EQ(c.call(1), -1) << c.name;
  ASSERT_EQ(CCDUSB_InitDevice(), 9);
  kvsim::bus().clearTrace();
  for (const auto& c : deviceCalls())
    for (std::int32_t dev : {-1, 0, 9, 10, 0x7FFFFFFF}) EXPECT_EQ(c.call(dev), -1) << c.name << " device " << dev;
  EXPECT_TRUE(kvsim::bus().trace().empty());
}

TEST_F(ApiResultsTest, DevicesBeyondThoseFoundAreRefused) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  for (const auto& c : deviceCalls()) EXPECT_EQ(c.call(2), -1) << c.name;
}

TEST_F(ApiResultsTest, WorkingSetResults) {
  load("eight-devices");
  ASSERT_EQ(CCDUSB_InitDevice(), 8);
  EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(3, 1), -1);  // not in the working set
  EXPECT_EQ(CCDUSB_AddDeviceToWorkingSet(3), 1);
  EXPECT_EQ(CCDUSB_AddDeviceToWorkingSet(3), 1);
  EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(3, 0), 1);
  EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(3, 2), 1);
  EXPECT_EQ(CCDUSB_RemoveDeviceFromWorkingSet(3), 1);
  EXPECT_EQ(CCDUSB_RemoveDeviceFromWorkingSet(3), 1);
  EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(3, 1), -1);
}

void frameHooker(std::int32_t, std::int32_t, std::int32_t, const TProcessedDataProperty*, const std::uint16_t*) {}
void deviceHooker(std::int32_t) {}

TEST_F(ApiResultsTest, StoppedEngineResults) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  std::uint8_t bytes[32] = {};
  std::uint16_t* frame = nullptr;
  const struct {
    const char* what;
    std::int32_t result;
    std::int32_t expected;
  } cases[] = {
      {"start with an empty working set", CCDUSB_StartCameraEngine(0), -1},
      {"stop a stopped engine", CCDUSB_StopCameraEngine(), 1},
      {"start grabbing", CCDUSB_StartFrameGrab(1), -1},
      {"stop grabbing", CCDUSB_StopFrameGrab(), -1},
      {"current frame", CCDUSB_GetCurrentFrame(1, &frame) ? 1 : -1, -1},
      {"delivery pass", CCDUSB_ManualEnableCallBack(), 1},
      {"frame hooker type 0", CCDUSB_InstallFrameHooker(0, frameHooker), 1},
      {"frame hooker type 1", CCDUSB_InstallFrameHooker(1, nullptr), 1},
      {"frame hooker type 2", CCDUSB_InstallFrameHooker(2, frameHooker), -1},
      {"frame hooker type -1", CCDUSB_InstallFrameHooker(-1, frameHooker), -1},
      {"device hooker", CCDUSB_InstallUSBDeviceHooker(deviceHooker), 1},
      {"resolution", CCDUSB_SetResolution(), 1},
      {"hide the panel", CCDUSB_HideFactoryControlPanel(), 1},
      // An unclassified camera is type 0, and these type checks come first.
      {"frame time on type 0", CCDUSB_SetFrameTime(1, 1000), -2},
      {"dark compensation on type 0", CCDUSB_SetOBDarkCompensation(1, 1), -2},
      {"bit mode", CCDUSB_SetBitMode(1, 16), -1},
      {"gains", CCDUSB_SetGains(1, 1, 1, 1), -1},
      {"exposure", CCDUSB_SetExposureTime(1, 0, 0), -1},
      {"EEPROM below 0x3100", CCDUSB_ReadPhysicalEeprom(1, 0x30FF, 1, bytes), -3},
      {"EEPROM at 0x10000", CCDUSB_ReadPhysicalEeprom(1, 0x10000, 1, bytes), -3},
      {"EEPROM count 0", CCDUSB_WritePhysicalEeprom(1, 0x4000, 0, bytes), -3},
      {"EEPROM count 33", CCDUSB_WritePhysicalEeprom(1, 0x4000, 33, bytes), -3},
      {"EEPROM nil data", CCDUSB_ReadPhysicalEeprom(1, 0x4000, 1, nullptr), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(frame, nullptr);
  CCDUSB_AddDeviceToWorkingSet(1);
  EXPECT_EQ(CCDUSB_StartCameraEngine(0), 1);
  EXPECT_EQ(CCDUSB_StartCameraEngine(0), -2);  // a second start changes nothing
  EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
  EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
}

// The library shows the 33 functions of its interface and none of its own
// C++ names.
TEST(Exports, ExactlyTheInterfaceFunctions) {
  const std::string command = std::string("nm -D --defined-only -C '") + FRAMEGATE_LIBRARY + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> exported;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    text.erase(text.find_last_not_of("\r\n") + 1);
    const std::string name = text.substr(std::min(text.size(), std::size_t{19}));
    EXPECT_EQ(name.find("framegate::"), std::string::npos) << name;
    if (name.rfind("CCDUSB_", 0) == 0) exported.insert(name);
  }
  EXPECT_EQ(exported.size(), 35u);
  for (const char* name :
       {"CCDUSB_InitDevice", "CCDUSB_GetCurrentFrame", "CCDUSB_SetGPIOConifg", "CCDUSB_HideFactoryControlPanel",
        "CCDUSB_SetResolution", "CCDUSB_StartFreshFrameGrab", "CCDUSB_EngineInUse"})
    EXPECT_EQ(exported.count(name), 1u) << name;
}

}  // namespace
