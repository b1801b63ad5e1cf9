// Discovery over the simulated bus and the one-process-at-a-time rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using framegate::test::readIdentity;
using framegate::test::SimBusTest;
using framegate::test::Sleeper;
using framegate::test::trimmed;

std::vector<std::string> serialsOfAllDevices(std::int32_t count) {
  std::vector<std::string> serials;
  // Device numbers start at 1, so the loop includes count itself. A failed read is reported but
  // still adds an entry, which keeps the list as long as the count.
  for (std::int32_t dev = 1; dev <= count; ++dev) {
    const auto read = readIdentity(dev);
    EXPECT_EQ(read.result, 1) << "device " << dev;
    serials.push_back(trimmed(read.serialNo));
  }
  return serials;
}

using DiscoveryTest = SimBusTest;

TEST_F(DiscoveryTest, FindsTheCamerasOfEachScenarioInBusOrder) {
  const struct {
    const char* scenario;
    std::vector<std::string> serials;
  } cases[] = {
      {"default", {"24030017"}},
      {"empty", {}},
      {"decoys", {"DECOYS-A", "DECOYS-B", "DECOYS-NOEP2", "DECOYS-C"}},
      {"bus-40", {"BUS40-5", "BUS40-31", "BUS40-39"}},
      {"eight-devices", {"EIGHT-1", "EIGHT-2", "EIGHT-3", "EIGHT-4", "EIGHT-5", "EIGHT-6", "EIGHT-7", "EIGHT-8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // Loading adds to whatever the bus already holds, so the previous case's devices must go
    // first.
    kvsim::bus().clear();
    env.set("KVUSB_SIM_SCENARIO", c.scenario);  // an empty bus gets the same scenario
    load(c.scenario);
    const std::int32_t found = CCDUSB_InitDevice();
    ASSERT_EQ(found, static_cast<std::int32_t>(c.serials.size()));
    EXPECT_EQ(serialsOfAllDevices(found), c.serials);
    // Without this release the next case's init would be refused and return 0.
    EXPECT_EQ(CCDUSB_UnInitDevice(), 0);
  }
}

TEST_F(DiscoveryTest, NoDecoyIsEverSpokenTo) {
  load("decoys");
  ASSERT_EQ(CCDUSB_InitDevice(), 4);
  // The serials are dropped here. The call makes the engine talk to all four cameras, so the
  // checks below cover identity reads as well as discovery.
  serialsOfAllDevices(4);
  // These are positions on the bus, counted from 0 with decoys included, not the device numbers
  // from 1 that the engine hands out.
  for (std::size_t index : {0u, 2u, 3u}) {
    EXPECT_EQ(camera(index)->commandsReceived(0x21), 0u) << "bus device " << index;
    EXPECT_EQ(camera(index)->commandsReceived(0x01), 0u) << "bus device " << index;
  }
  for (std::size_t index = 0; index < kvsim::bus().size(); ++index)
    EXPECT_TRUE(camera(index)->violations().empty()) << "bus device " << index;
}

TEST_F(DiscoveryTest, MoreThanEightCamerasAreCountedButOnlyEightAreUsable) {
  load("eight-devices");
  // Each load appends to the bus: 8 + 1 + 1 gives the 10 counted below.
  load("default");
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 10);
  EXPECT_EQ(readIdentity(8).result, 1);
  EXPECT_EQ(trimmed(readIdentity(8).serialNo), "EIGHT-8");
  // Device 9 is within the returned count, yet both calls reject it.
  EXPECT_EQ(readIdentity(9).result, -1);
  EXPECT_EQ(CCDUSB_AddDeviceToWorkingSet(9), -1);
}

TEST_F(DiscoveryTest, ASecondInitInTheSameProcessIsRefusedAndChangesNothing) {
  load("eight-devices");
  ASSERT_EQ(CCDUSB_InitDevice(), 8);
  ASSERT_EQ(CCDUSB_AddDeviceToWorkingSet(2), 1);
  // An empty bus also gives 0, so the result alone does not show a refusal. The two checks below
  // show that the earlier state survived.
  EXPECT_EQ(CCDUSB_InitDevice(), 0);
  EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(2, 1), 1);  // still in the working set
  EXPECT_EQ(trimmed(readIdentity(8).serialNo), "EIGHT-8");
}

TEST_F(DiscoveryTest, UnInitForgetsTheCamerasAndAllowsANewInit) {
  load("eight-devices");
  ASSERT_EQ(CCDUSB_InitDevice(), 8);
  ASSERT_EQ(CCDUSB_AddDeviceToWorkingSet(1), 1);
  EXPECT_EQ(CCDUSB_UnInitDevice(), 0);

  EXPECT_EQ(readIdentity(1).result, -1);
  EXPECT_EQ(CCDUSB_GetDeviceFirmwareVersion(1), -1);
  EXPECT_EQ(CCDUSB_AddDeviceToWorkingSet(1), -1);
  EXPECT_EQ(CCDUSB_UnInitDevice(), 0);  // twice is harmless

  ASSERT_EQ(CCDUSB_InitDevice(), 8);
  // Device 1 was added before the release. A member would give 1 here, so -1 shows that membership
  // did not carry over.
  EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(1, 1), -1);  // the new working set is empty
  EXPECT_EQ(readIdentity(1).result, 1);
}

TEST_F(DiscoveryTest, UnInitWithoutInitIsHarmless) { EXPECT_EQ(CCDUSB_UnInitDevice(), 0); }

TEST_F(DiscoveryTest, ASecondProcessIsRefusedWhileTheFirstHoldsTheEngine) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  // The probe gives 0 while this process holds the engine and 1 once it is free.
  EXPECT_EQ(runLockProbe(), 0);
  // The refused process has not disturbed the holder.
  EXPECT_EQ(readIdentity(1).result, 1);
  CCDUSB_UnInitDevice();
  EXPECT_EQ(runLockProbe(), 1);
}

TEST_F(DiscoveryTest, ChildProgramsDoNotInheritTheLock) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  Sleeper child;  // started while the engine is held, outlives the release
  CCDUSB_UnInitDevice();
  // The child is still alive here. Had it inherited the lock, the probe would give 0 despite the
  // release.
  EXPECT_EQ(runLockProbe(), 1);
}

TEST_F(DiscoveryTest, TheLockLivesInTheRuntimeFolder) {
  load("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  EXPECT_TRUE(std::filesystem::exists(runtime.path() / "KorvaneLineCameraEngineOneInstance"));
}

}  // namespace
