// The built-in scenarios: names, and which devices a correct enumeration finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "sim_camera.h"

namespace {

std::string field(const kvsim::IdentityField& f) {
  std::string s(f.begin(), f.end());
  return s.substr(0, s.find_last_not_of(std::string(" \0", 2)) + 1);
}

// The rule the transport applies: vendor and product ID, and the maker's name
// anywhere in the product string.
bool isSpectrometer(const kvsim::DeviceDesc& desc) {
  return desc.vendorId == 0x04B4 && desc.productId == 0x0328 &&
         desc.product.find("Korvane") != std::string::npos;
}

bool hasEndpoint(const kvsim::DeviceDesc& desc, std::uint8_t address) {
  return std::any_of(desc.endpoints.begin(), desc.endpoints.end(),
                     [&](const kvsim::EndpointDesc& e) { return e.address == address; });
}

std::vector<std::string> serialsFound(const std::vector<kvsim::ScenarioDevice>& devices) {
  std::vector<std::string> serials;
  for (const auto& d : devices)
    if (isSpectrometer(d.desc)) serials.push_back(field(d.camera.serialNo));
  return serials;
}

std::vector<kvsim::ScenarioDevice> devicesOf(std::string_view name) {
  auto devices = kvsim::scenarioDevices(name);
  EXPECT_TRUE(devices) << name;
  return devices ? *devices : std::vector<kvsim::ScenarioDevice>{};
}

TEST(Scenarios, EveryNameIsDescribedOnceAndBuilds) {
  const auto names = kvsim::scenarioNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names.front(), "default");
  for (const auto& info : kvsim::scenarioInfo()) {
    EXPECT_FALSE(info.description.empty()) << info.name;
    EXPECT_TRUE(kvsim::scenarioDevices(info.name)) << info.name;
  }
  EXPECT_FALSE(kvsim::scenarioDevices("no-such-scenario"));
  EXPECT_FALSE(kvsim::scenarioDevices(""));
}

TEST(Scenarios, DefaultIsOneTypeOneLynCamera) {
  const auto devices = devicesOf("default");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_TRUE(isSpectrometer(devices[0].desc));
  EXPECT_TRUE(hasEndpoint(devices[0].desc, 0x82));
  EXPECT_EQ(devices[0].camera.cameraType, 1);
  EXPECT_EQ(field(devices[0].camera.moduleNo), "LYN-3648");
  EXPECT_EQ(field(devices[0].camera.serialNo), "24030017");
  EXPECT_TRUE(devicesOf("empty").empty());
}

TEST(Scenarios, CameraTypesHoldOneCameraPerTypeAndSingleTypeScenariosMatch) {
  const auto devices = devicesOf("camera-types");
  ASSERT_EQ(devices.size(), 7u);
  for (int type = 0; type <= 6; ++type) {
    const auto& device = devices[static_cast<std::size_t>(type)];
    EXPECT_TRUE(isSpectrometer(device.desc));
    EXPECT_EQ(device.camera.cameraType, type);
    const auto single = devicesOf("type-" + std::to_string(type));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].camera.moduleNo, device.camera.moduleNo);
    EXPECT_EQ(single[0].camera.cameraType, type);
  }
}

TEST(Scenarios, EightDevicesAreEightDistinctCameras) {
  const auto serials = serialsFound(devicesOf("eight-devices"));
  ASSERT_EQ(serials.size(), 8u);
  EXPECT_EQ(serials.front(), "EIGHT-1");
  EXPECT_EQ(serials.back(), "EIGHT-8");
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(), 8u);
}

TEST(Scenarios, DecoysLeaveFourDevicesToFind) {
  const auto devices = devicesOf("decoys");
  EXPECT_EQ(devices.size(), 7u);
  EXPECT_EQ(serialsFound(devices),
            (std::vector<std::string>{"DECOYS-A", "DECOYS-B", "DECOYS-NOEP2", "DECOYS-C"}));
  for (const auto& d : devices)
    EXPECT_EQ(hasEndpoint(d.desc, 0x82), field(d.camera.serialNo) != "DECOYS-NOEP2");
}

TEST(Scenarios, Bus40HasCamerasPastTheThirtyFirstPosition) {
  const auto devices = devicesOf("bus-40");
  ASSERT_EQ(devices.size(), 40u);
  EXPECT_EQ(serialsFound(devices),
            (std::vector<std::string>{"BUS40-5", "BUS40-31", "BUS40-39"}));
  std::set<std::string> ports;
  for (const auto& d : devices) ports.insert(d.desc.portPath);
  EXPECT_EQ(ports.size(), 40u);
}

}  // namespace
