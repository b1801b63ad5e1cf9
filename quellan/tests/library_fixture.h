// The library as a host loads it, over the simulated bus: each test in a
// working folder of its own, with its own engine-lock folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kv_test_environment.h"
#include "kv_test_folders.h"
#include "kvlyn.h"
#include "sim_camera.h"

namespace quellan::test {

class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Env.set("KVUSB_BACKEND", "sim");
        Env.set("KVUSB_SIM_SCENARIO", "empty");
        Env.set("XDG_RUNTIME_DIR", Runtime.path().string());
        kvsim::bus().clear();
        kvsim::bus().setVirtualClock(true);
    }
    void TearDown() override {
        EXPECT_EQ(KVLYN_UnInitDevice(), 1);
        kvsim::bus().clear();
    }

    // Frames on real time. The simulated camera exposes on the bus clock,
    // and a host waits in real time: on a virtual clock that nothing moves
    // on, no exposure ever ends.
    static void ExposeOnRealTime() { kvsim::bus().setVirtualClock(false); }

    void Load(std::string_view Scenario) {
        ASSERT_TRUE(kvsim::loadScenario(Scenario, kvsim::bus())) << Scenario;
    }
    // Puts cameras with these module and serial numbers on the bus.
    void LoadCameras(const std::vector<std::pair<std::string, std::string>> &Identities) {
        for (const auto &[ModuleNo, SerialNo] : Identities) {
            kvsim::CameraSetup Setup;
            Setup.moduleNo = kvsim::identityField(ModuleNo);
            Setup.serialNo = kvsim::identityField(SerialNo);
            kvsim::DeviceDesc Desc;
            Desc.portPath = "1-" + std::to_string(kvsim::bus().size() + 1);
            kvsim::bus().add(Desc, std::make_shared<kvsim::CameraModel>(Setup));
        }
    }

    // Module name and serial number of device Dev, or "" and "" on failure.
    static std::pair<std::string, std::string> Identity(std::int32_t Dev) {
        char ModuleNo[17] = {};
        char SerialNo[17] = {};
        if (KVLYN_GetDeviceModuleNoSerialNo(Dev, ModuleNo, SerialNo) != 1) return {};
        return {ModuleNo, SerialNo};
    }

    kv::test::TempFolder Runtime;
    kv::test::EnvGuard Env;
    kv::test::WorkFolder Work;
};

} // namespace quellan::test
