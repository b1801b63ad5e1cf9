// The setting functions on a running engine: the exact EP1 bytes that reach
// the simulated camera, the results, the settings slots, full queues, and the
// replies the grab thread reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <map>

#include "running_fixture.h"

namespace {

using namespace std::chrono_literals;
using framegate::engine;
using framegate::test::Bytes;
using framegate::test::RunningEngineTest;

// One setter call with everything it must cause: its return value and the complete list of EP1
// transfers. An empty wire is a check too, because it says that the call sends nothing.
struct WireCase {
  const char* what;
  // Held as a function because the tables are built before the engine starts; the call may only
  // run after start().
  std::function<std::int32_t()> call;  // on device 1
  // 1 is success. In this table -3 marks a value out of range, -2 a setting the camera type does
  // not take, and -1 a null pointer.
  std::int32_t result;
  // Each entry is one transfer: a command byte, the number of payload bytes, then the payload with
  // its high byte first. An exposure of 1000 us in 100 us steps is 10 steps, so 0x31 0x02 0x00
  // 0x0A.
  std::vector<Bytes> wire;
};

using SettingsWireTest = RunningEngineTest;

// Runs each scenario's cases in order on one engine, so a setting made by one case is still in
// force for the next. A new case must not depend on the starting values unless it comes first.
TEST_F(SettingsWireTest, EverySetterSendsItsBytesOrRefusesWithoutSending) {
  // The values sit on both sides of each limit. Times are cut down to whole steps: 1055 us gives
  // 10 steps of 100 us, and a burst frame time of 150000 us gives 1500, or 0x05DC. Types 4 and 5
  // step the exposure by 10 us, so their longest is 655350 us instead of 6553500 us. Green gain 4
  // passes and 5 fails on type 4; on type 6 the pair is 63 and 64.
  const std::map<std::string, std::vector<WireCase>> byScenario = {
      {"type-0",
       {
           {"gains are taken but not sent", [] { return CCDUSB_SetGains(1, 1, 1, 1); }, 1, {}},
           {"bit mode is recorded only", [] { return CCDUSB_SetBitMode(1, 16); }, 1, {}},
           {"exposure", [] { return CCDUSB_SetExposureTime(1, 1000, 0); }, 1, {{0x31, 0x02, 0x00, 0x0A}}},
       }},
      {"type-1",
       {
           {"longest exposure", [] { return CCDUSB_SetExposureTime(1, 6553500, 0); }, 1, {{0x31, 0x02, 0xFF, 0xFF}}},
           {"exposure truncated, then stored",
            [] { return CCDUSB_SetExposureTime(1, 1055, 1); },
            1,
            {{0x31, 0x02, 0x00, 0x0A}, {0x24, 0x01, 0x01}}},
           {"only store = 1 stores", [] { return CCDUSB_SetExposureTime(1, 200, 2); }, 1, {{0x31, 0x02, 0x00, 0x02}}},
           {"exposure too long", [] { return CCDUSB_SetExposureTime(1, 6553501, 0); }, -3, {}},
           {"exposure below one step", [] { return CCDUSB_SetExposureTime(1, 99, 0); }, -3, {}},
           {"exposure 0", [] { return CCDUSB_SetExposureTime(1, 0, 0); }, -3, {}},
           {"negative exposure", [] { return CCDUSB_SetExposureTime(1, -1000, 0); }, -3, {}},
           {"gains", [] { return CCDUSB_SetGains(1, 1, 1, 1); }, -2, {}},
           {"bit mode", [] { return CCDUSB_SetBitMode(1, 16); }, -2, {}},
           {"frame time", [] { return CCDUSB_SetFrameTime(1, 1000); }, -2, {}},
           {"dark compensation", [] { return CCDUSB_SetOBDarkCompensation(1, 1); }, -2, {}},
           {"soft trigger", [] { return CCDUSB_SetSoftTrigger(1); }, 1, {{0x3B, 0x01, 0x01}}},
           {"burst count", [] { return CCDUSB_SetTriggerBurstCount(1, 3); }, 1, {{0x3C, 0x02, 0x00, 0x03}}},
           {"largest burst count", [] { return CCDUSB_SetTriggerBurstCount(1, 65535); }, 1, {{0x3C, 0x02, 0xFF, 0xFF}}},
           {"burst count too large", [] { return CCDUSB_SetTriggerBurstCount(1, 65536); }, -3, {}},
           {"negative burst count", [] { return CCDUSB_SetTriggerBurstCount(1, -1); }, -3, {}},
           {"burst frame time",
            [] { return CCDUSB_SetTriggerBurstFrameTime(1, 150000); },
            1,
            {{0x3D, 0x02, 0x05, 0xDC}}},
           {"burst frame time too long", [] { return CCDUSB_SetTriggerBurstFrameTime(1, 6553501); }, -3, {}},
           {"negative burst frame time", [] { return CCDUSB_SetTriggerBurstFrameTime(1, -100); }, -3, {}},
           {"trigger mode", [] { return CCDUSB_SetCameraWorkMode(1, 7); }, 1, {{0x30, 0x01, 0x01}}},
           {"continuous mode", [] { return CCDUSB_SetCameraWorkMode(1, 0); }, 1, {{0x30, 0x01, 0x00}}},
           {"any mode but 0 is the trigger", [] { return CCDUSB_SetCameraWorkMode(1, 256); }, 1, {{0x30, 0x01, 0x01}}},
           {"negative mode", [] { return CCDUSB_SetCameraWorkMode(1, -1); }, -3, {}},
           {"GPIO directions", [] { return CCDUSB_SetGPIOConifg(1, 0x0F); }, 1, {{0x40, 0x02, 0x03, 0x0F}}},
           {"GPIO without a place for the inputs", [] { return CCDUSB_SetGPIOInOut(1, 1, nullptr); }, -1, {}},
           {"resolution", [] { return CCDUSB_SetResolution(); }, 1, {}},
       }},
      {"type-2",
       {
           {"soft trigger", [] { return CCDUSB_SetSoftTrigger(1); }, -2, {}},
           {"gains", [] { return CCDUSB_SetGains(1, 1, 1, 1); }, -2, {}},
           {"burst frame time", [] { return CCDUSB_SetTriggerBurstFrameTime(1, 1000); }, -2, {}},
       }},
      {"type-3",
       {
           {"any green gain", [] { return CCDUSB_SetGains(1, 200, 0, 255); }, 1, {{0x39, 0x03, 0xC8, 0x00, 0xFF}}},
           {"a gain that is no byte", [] { return CCDUSB_SetGains(1, 256, 0, 0); }, -3, {}},
           {"8 bits", [] { return CCDUSB_SetBitMode(1, 8); }, 1, {{0x38, 0x01, 0x08}}},
           {"12 bits means 16", [] { return CCDUSB_SetBitMode(1, 12); }, 1, {{0x38, 0x01, 0x10}}},
       }},
      {"type-4",
       {
           {"one and a half steps", [] { return CCDUSB_SetExposureTime(1, 15, 0); }, 1, {{0x31, 0x02, 0x00, 0x01}}},
           {"half a step", [] { return CCDUSB_SetExposureTime(1, 5, 0); }, -3, {}},
           {"gains", [] { return CCDUSB_SetGains(1, 9, 4, 9); }, 1, {{0x39, 0x03, 0x09, 0x04, 0x09}}},
           {"green 5", [] { return CCDUSB_SetGains(1, 1, 5, 1); }, -3, {}},
           {"green 0", [] { return CCDUSB_SetGains(1, 1, 0, 1); }, -3, {}},
           {"frame time", [] { return CCDUSB_SetFrameTime(1, 1000); }, -2, {}},
           {"burst frame time", [] { return CCDUSB_SetTriggerBurstFrameTime(1, 1000); }, -2, {}},
           {"dark compensation on", [] { return CCDUSB_SetOBDarkCompensation(1, 1); }, 1, {}},
           {"dark compensation off", [] { return CCDUSB_SetOBDarkCompensation(1, 0); }, 1, {}},
       }},
      {"type-5",
       {
           {"longest exposure", [] { return CCDUSB_SetExposureTime(1, 655350, 0); }, 1, {{0x31, 0x02, 0xFF, 0xFF}}},
           {"exposure too long", [] { return CCDUSB_SetExposureTime(1, 655351, 0); }, -3, {}},
           {"exposure below one step", [] { return CCDUSB_SetExposureTime(1, 9, 0); }, -3, {}},
           {"frame time", [] { return CCDUSB_SetFrameTime(1, 1000); }, 1, {{0x3A, 0x02, 0x00, 0x64}}},
           {"frame time too long", [] { return CCDUSB_SetFrameTime(1, 655351); }, -3, {}},
           {"negative frame time", [] { return CCDUSB_SetFrameTime(1, -10); }, -3, {}},
           {"gains", [] { return CCDUSB_SetGains(1, 1, 6, 1); }, 1, {{0x39, 0x03, 0x01, 0x06, 0x01}}},
           {"green 43", [] { return CCDUSB_SetGains(1, 1, 43, 1); }, -3, {}},
           {"soft trigger", [] { return CCDUSB_SetSoftTrigger(1); }, 1, {{0x3B, 0x01, 0x01}}},
           {"burst frame time", [] { return CCDUSB_SetTriggerBurstFrameTime(1, 150000); }, -2, {}},
           {"bit mode 12", [] { return CCDUSB_SetBitMode(1, 12); }, 1, {{0x38, 0x01, 0x10}}},
       }},
      {"type-6",
       {
           {"gains", [] { return CCDUSB_SetGains(1, 0, 63, 0); }, 1, {{0x39, 0x03, 0x00, 0x3F, 0x00}}},
           {"green 64", [] { return CCDUSB_SetGains(1, 0, 64, 0); }, -3, {}},
           {"8 bits", [] { return CCDUSB_SetBitMode(1, 8); }, 1, {{0x38, 0x01, 0x10}}},
           {"burst frame time", [] { return CCDUSB_SetTriggerBurstFrameTime(1, 1000); }, -2, {}},
       }},
  };
  for (const auto& [scenario, cases] : byScenario) {
    start(scenario);
    for (const WireCase& c : cases) {
      // EXPECT instead of ASSERT lets the remaining cases run after a failure, and the message
      // names the case.
      EXPECT_EQ(c.call(), c.result) << scenario << ": " << c.what;
      // A setter only queues its command; drain() does the sending that the grab thread would do.
      // It also runs after refused calls, so that a command queued by mistake would show up on the
      // wire.
      drain();
      // sent() hands over the transfers since its last call, so each case is compared with its own
      // bytes alone.
      EXPECT_EQ(sent(), c.wire) << scenario << ": " << c.what;
    }
    // The simulated camera keeps its own list of protocol violations, which catches bytes that
    // match the table but that the camera would not accept.
    EXPECT_TRUE(camera(0)->violations().empty()) << scenario;
    // The fixture is taken down and set up by hand to give the next scenario a fresh bus and
    // engine. The last round ends with SetUp(), which pairs with the TearDown() that the test
    // framework calls itself.
    TearDown();
    SetUp();
  }
}

// Looks at the other end of the wire: instead of comparing bytes, it reads back what the simulated
// camera made of them.
TEST_F(SettingsWireTest, TheCameraTakesTheSettingsItIsSent) {
  start("type-5");
  // 2000 us in type 5's 10 us steps is 200 steps. The last argument, 1, adds the store command
  // that the stored settings below depend on.
  ASSERT_EQ(CCDUSB_SetExposureTime(1, 2000, 1), 1);
  ASSERT_EQ(CCDUSB_SetGains(1, 7, 20, 9), 1);
  ASSERT_EQ(CCDUSB_SetFrameTime(1, 5000), 1);
  ASSERT_EQ(CCDUSB_SetCameraWorkMode(1, 1), 1);
  ASSERT_EQ(CCDUSB_SetTriggerBurstCount(1, 4), 1);
  drain();
  const kvsim::CameraSettings settings = camera(0)->settings();
  EXPECT_EQ(settings.exposureSteps, 200);
  EXPECT_EQ(settings.gains, (std::array<std::uint8_t, 3>{7, 20, 9}));
  // The camera reports microseconds here, although the wire carries 10 us units: 5000 us travels
  // as 500.
  EXPECT_EQ(settings.frameTimeUs, 5000u);
  EXPECT_EQ(settings.workMode, 1);
  EXPECT_EQ(settings.burstCount, 4);
  EXPECT_EQ(camera(0)->storedSettings().exposureSteps, 200);
  // Five setters ran but only the exposure asked to be stored, so exactly one store is counted.
  EXPECT_EQ(camera(0)->stores().data, 1u);
  // The grab thread records the work mode when it sends it.
  EXPECT_EQ(running->grab.WorkMode[0], 1);
  EXPECT_TRUE(camera(0)->violations().empty());
}

// The engine is started first and then stopped, so that the device has been classified and the two
// kinds of refusal can be told apart.
TEST_F(SettingsWireTest, AStoppedEngineRefusesEverySetterWithoutSending) {
  start("type-1");
  engine().stopEngine();
  // A real place for the inputs, so that the -1 below comes from the stopped engine and not from a
  // null pointer.
  std::uint8_t inputs = 0;
  // All zeros means an exposure of 0, which a running engine refuses with -3. Getting -1 shows
  // that the running check comes before the check of the record.
  TFrameSetting setting{};
  // Type checks that come first still see the last classification.
  EXPECT_EQ(CCDUSB_SetGains(1, 1, 1, 1), -2);
  EXPECT_EQ(CCDUSB_SetBitMode(1, 16), -2);
  EXPECT_EQ(CCDUSB_SetFrameTime(1, 1000), -2);
  EXPECT_EQ(CCDUSB_SetOBDarkCompensation(1, 1), -2);
  // Type 1 takes these settings, or they have no type check that comes first, so the stopped
  // engine is what refuses them.
  for (std::int32_t result :
       {CCDUSB_SetCameraWorkMode(1, 1), CCDUSB_SetExposureTime(1, 1000, 0), CCDUSB_SetSoftTrigger(1),
        CCDUSB_SetTriggerBurstCount(1, 1), CCDUSB_SetTriggerBurstFrameTime(1, 1000), CCDUSB_SetGPIOConifg(1, 1),
        CCDUSB_SetGPIOInOut(1, 1, &inputs), CCDUSB_GetFrameSetting(1, &setting), CCDUSB_SetFrameSetting(1, &setting)})
    EXPECT_EQ(result, -1);
  EXPECT_TRUE(sent().empty());
}

// Compares the whole record byte by byte, which pins down the layout callers see as well as the
// starting values.
TEST_F(SettingsWireTest, SlotsStartAsTheCameraTypeAsks) {
  const struct {
    const char* scenario;
    // The record's bytes in memory, with integers low byte first: 0xE8 0x03 0 0 is an exposure of
    // 1000 us. After the GPIO bytes 0xFF and 0 come the three gains, the bit mode and a four-byte
    // frame time.
    Bytes slot;
  } cases[] = {
      {"type-1", {1, 0, 0, 0, 3, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0, 1, 1, 1, 8, 0, 0, 0, 0}},
      {"type-3", {1, 0, 0, 0, 4, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0, 1, 1, 1, 8, 0, 0, 0, 0}},
      {"type-5", {1, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0, 6, 6, 6, 8, 0, 0, 0, 0}},
      {"type-6", {1, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0, 14, 14, 14, 16, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    start(c.scenario);
    TFrameSetting setting;
    ASSERT_EQ(CCDUSB_GetFrameSetting(1, &setting), 1);
    Bytes bytes(sizeof setting);
    // Copying the raw bytes gives a fair comparison because the record is packed and has no
    // padding with undefined contents.
    std::memcpy(bytes.data(), &setting, sizeof setting);
    EXPECT_EQ(bytes, c.slot) << c.scenario;
    EXPECT_EQ(CCDUSB_GetFrameSetting(1, nullptr), -1);
    TearDown();
    SetUp();
  }
}

// Covers three paths of a whole record: taken unchanged, taken with the bit mode corrected, and
// refused without side effects.
TEST_F(SettingsWireTest, SetFrameSettingTakesAllBytesAndSendsThemAgain) {
  start("type-3");
  TFrameSetting setting;
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &setting), 1);
  setting.Reserved = 0x12345678;
  setting.Resolution = 9;
  setting.ExposureTime = 2000;
  setting.RedGain = 7;
  setting.GreenGain = 8;
  setting.BlueGain = 9;
  // Type 3 is sent no frame time, so this value never appears on the wire. It is still kept
  // exactly as given, not cut to 1230.
  setting.FrameTime = 1234;
  ASSERT_EQ(CCDUSB_SetFrameSetting(1, &setting), 1);
  drain();
  // The order is fixed: bit mode, exposure, gains, GPIO directions, GPIO outputs. The exposure of
  // 2000 us is 20 steps of 100 us, or 0x14.
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0x38, 0x01, 0x08},
                                        {0x31, 0x02, 0x00, 0x14},
                                        {0x39, 0x03, 0x07, 0x08, 0x09},
                                        {0x40, 0x02, 0x03, 0xFF},
                                        {0x40, 0x02, 0x01, 0x00}}));
  TFrameSetting back;
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &back), 1);
  // Covers every field at once, including Reserved and Resolution, which cause no command but must
  // come back unchanged.
  EXPECT_EQ(std::memcmp(&back, &setting, sizeof setting), 0);

  // Bit mode 12 goes out as 16 and is kept as 16, in the slot and the engine's record.
  setting.BitMode = 12;
  ASSERT_EQ(CCDUSB_SetFrameSetting(1, &setting), 1);
  drain();
  // The bit mode is the first command of a record, so front() is enough here.
  EXPECT_EQ(sent().front(), (Bytes{0x38, 0x01, 0x10}));
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &back), 1);
  EXPECT_EQ(back.BitMode, 16);
  EXPECT_EQ(engine().devices().slot(1).bitMode, 16);

  // A record the single setters would refuse changes nothing.
  TFrameSetting bad = back;
  // Only the exposure is wrong, so the -3 can have no other cause. The rest of the record is what
  // the slot already holds.
  bad.ExposureTime = 0;
  EXPECT_EQ(CCDUSB_SetFrameSetting(1, &bad), -3);
  EXPECT_EQ(CCDUSB_SetFrameSetting(1, nullptr), -1);
  drain();
  EXPECT_TRUE(sent().empty());
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &back), 1);
  // The refused record's exposure of 0 did not reach the slot; the last accepted value stands.
  EXPECT_EQ(back.ExposureTime, 2000);
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(SettingsWireTest, SetFrameSettingSendsOnlyWhatTheCameraTakes) {
  start("type-1");
  TFrameSetting setting;
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &setting), 1);
  setting.GpioOutput = 0x5A;
  ASSERT_EQ(CCDUSB_SetFrameSetting(1, &setting), 1);
  drain();
  // Type 1 takes neither bit mode nor gains, so a whole record shrinks to three commands. Sending
  // the others would be a violation on the camera's side.
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0x31, 0x02, 0x00, 0x0A}, {0x40, 0x02, 0x03, 0xFF}, {0x40, 0x02, 0x01, 0x5A}}));
  EXPECT_TRUE(camera(0)->violations().empty());
}

// The slot must report the time in force, not the time asked for. The results are whole steps:
// 1055 us becomes 1000 in steps of 100 and 1050 in steps of 10, and 2199 becomes 2100.
TEST_F(SettingsWireTest, TheSlotHoldsTheTimesTheCameraWasSent) {
  const struct {
    const char* what;
    const char* scenario;
    std::function<std::int32_t()> call;
    std::int32_t exposureUs;
    std::int32_t frameTimeUs;
  } cases[] = {
      {"exposure in 100 us steps", "type-1", [] { return CCDUSB_SetExposureTime(1, 1055, 0); }, 1000, 0},
      {"exposure in 10 us steps", "type-5", [] { return CCDUSB_SetExposureTime(1, 1055, 0); }, 1050, 0},
      {"exposure of a whole record", "type-1",
       [] {
         TFrameSetting setting;
         // A failed read returns 0, which fails the check for 1 below, so an unfilled record is
         // never sent.
         if (CCDUSB_GetFrameSetting(1, &setting) != 1) return 0;
         setting.ExposureTime = 2199;
         return CCDUSB_SetFrameSetting(1, &setting);
       },
       2100, 0},
      {"frame time in 10 us units", "type-5", [] { return CCDUSB_SetFrameTime(1, 5007); }, 1000, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.scenario);
    ASSERT_EQ(c.call(), 1);
    TFrameSetting setting;
    ASSERT_EQ(CCDUSB_GetFrameSetting(1, &setting), 1);
    // Copies: the record is packed.
    EXPECT_EQ(std::int32_t{setting.ExposureTime}, c.exposureUs);
    EXPECT_EQ(std::int32_t{setting.FrameTime}, c.frameTimeUs);
    TearDown();
    SetUp();
  }
}

// The bit mode is shared by the working set: a call for one device sends to the others as well,
// and each camera's slot records the value that its type was sent.
TEST_F(SettingsWireTest, BitModeGoesToEveryWorkingSetCameraThatTakesIt) {
  // Types 4, 5 and 6 of the camera-types scenario (devices 5, 6, 7).
  start("camera-types", {5, 6, 7});
  ASSERT_EQ(CCDUSB_SetBitMode(5, 8), 1);
  // Every device has its own command queue, so each must be drained before its bytes can be
  // compared.
  for (std::int32_t dev : {5, 6, 7}) drain(dev);
  // sent() and camera() count bus positions from 0 while device numbers start at 1, so device 5 is
  // position 4.
  EXPECT_EQ(sent(4), (std::vector<Bytes>{{0x38, 0x01, 0x08}}));
  EXPECT_EQ(sent(5), (std::vector<Bytes>{{0x38, 0x01, 0x08}}));
  EXPECT_EQ(sent(6), (std::vector<Bytes>{{0x38, 0x01, 0x10}}));  // type 6 knows only 16
  EXPECT_EQ(engine().devices().slot(5).bitMode, 8);
  EXPECT_EQ(engine().devices().slot(6).bitMode, 8);
  EXPECT_EQ(engine().devices().slot(7).bitMode, 16);

  // Called through device 6 this time, to show that any member of the set reaches them all. A
  // value of 12 goes out as 16 (0x10).
  ASSERT_EQ(CCDUSB_SetBitMode(6, 12), 1);
  for (std::int32_t dev : {5, 6, 7}) drain(dev);
  for (std::size_t busIndex : {4u, 5u, 6u}) EXPECT_EQ(sent(busIndex), (std::vector<Bytes>{{0x38, 0x01, 0x10}}));
  for (std::int32_t dev : {5, 6, 7}) EXPECT_EQ(engine().devices().slot(dev).bitMode, 16) << dev;
  // Devices outside the working set hear nothing.
  EXPECT_TRUE(sent(3).empty());
  for (std::size_t busIndex = 4; busIndex < 7; ++busIndex) EXPECT_TRUE(camera(busIndex)->violations().empty());
}

TEST_F(SettingsWireTest, ACameraThatIsSentNoBitModeKeepsItsOwn) {
  // Taken, but its frames are still read in the mode the camera powered up in.
  start("type-0");
  ASSERT_EQ(CCDUSB_SetBitMode(1, 16), 1);
  // The call succeeds but the slot stays at 8. Recording 16 would make the engine read frames in a
  // mode the camera was never told to use.
  EXPECT_EQ(engine().devices().slot(1).bitMode, 8);
  ASSERT_EQ(CCDUSB_SetBitMode(1, 8), 1);
  EXPECT_EQ(engine().devices().slot(1).bitMode, 8);
  drain();
  EXPECT_TRUE(sent().empty());
}

// A setter that finds no room must leave neither a command nor a changed slot, otherwise the slot
// would claim settings the camera never got.
TEST_F(SettingsWireTest, AFullQueueRefusesTheCommandAndKeepsTheSlot) {
  start("type-1");
  // Nothing sends here, so no room comes while a setter waits.
  running->hostWaits.commandQueueRoom = 1ms;
  // The queue holds sixteen commands, so these fill it exactly and the next one is refused with -2
  // after the 1 ms wait.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CCDUSB_SetTriggerBurstCount(1, i), 1) << i;
  EXPECT_EQ(CCDUSB_SetTriggerBurstCount(1, 16), -2);
  EXPECT_EQ(CCDUSB_SetExposureTime(1, 5000, 0), -2);
  EXPECT_EQ(CCDUSB_SetGPIOConifg(1, 0x0F), -2);
  TFrameSetting setting;
  ASSERT_EQ(CCDUSB_GetFrameSetting(1, &setting), 1);
  // Still the starting value; the refused 5000 us was not recorded.
  EXPECT_EQ(setting.ExposureTime, 1000);
  EXPECT_EQ(setting.GpioConfig, 0xFF);
  EXPECT_EQ(CCDUSB_SetFrameSetting(1, &setting), -2);
  drain();
  std::vector<Bytes> expected;
  // Only the sixteen accepted counts, in the order they were queued.
  for (std::uint8_t i = 0; i < 16; ++i) expected.push_back({0x3C, 0x02, 0x00, i});
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(CCDUSB_SetTriggerBurstCount(1, 17), 1);

  // A setter with two commands goes in whole or not at all.
  drain();
  // Throws away the bytes of the burst count 17, so that the wire checked below holds only what
  // follows.
  sent();
  // Leaves one free place out of sixteen.
  for (int i = 0; i < 15; ++i) ASSERT_EQ(CCDUSB_SetSoftTrigger(1), 1);
  // Exposure plus store needs two places and is refused whole. Had its first command stayed
  // behind, the queue would be full and the next call, which needs one place, would fail.
  EXPECT_EQ(CCDUSB_SetExposureTime(1, 5000, 1), -2);
  EXPECT_EQ(CCDUSB_SetExposureTime(1, 5000, 0), 1);
  drain();
  const std::vector<Bytes> wire = sent();
  ASSERT_EQ(wire.size(), 16u);
  // 5000 us is 50 steps of 100 us, or 0x32, and no store command follows it.
  EXPECT_EQ(wire.back(), (Bytes{0x31, 0x02, 0x00, 0x32}));
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(SettingsWireTest, ASetterWaitsForRoomWhileTheGrabThreadSends) {
  start("type-1");
  // Longer than the test: the room must come from the commands sent.
  running->hostWaits.commandQueueRoom = 10min;
  startDrainThread();
  // Holding the drain thread keeps the sixteen commands in place, so the queue is still full when
  // the setters are launched.
  drainThread->hold = true;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(CCDUSB_SetTriggerBurstCount(1, i), 1) << i;
  std::vector<std::future<std::int32_t>> setters;
  for (std::uint8_t directions = 1; directions <= 4; ++directions)
    setters.push_back(std::async(std::launch::async, [=] { return CCDUSB_SetGPIOConifg(1, directions); }));
  drainThread->hold = false;
  // All four must finish before the loop below starts, which is what puts their commands at
  // positions 16 to 19.
  for (auto& setter : setters) EXPECT_EQ(setter.get(), 1);
  // Back to back, as fast as the host can call.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(CCDUSB_SetTriggerBurstCount(1, i % 7), 1) << i;
  // Waits until the drain thread has caught up; reading sent() earlier could miss commands still
  // in the queue.
  ASSERT_TRUE(drainThread->settle());
  const std::vector<Bytes> wire = sent();
  // 16 commands to fill the queue, 4 from the setter threads and 200 from the loop.
  ASSERT_EQ(wire.size(), 220u);
  // Only the command byte is checked, because the order in which the four threads get their places
  // is open.
  for (std::size_t i = 16; i < 20; ++i) EXPECT_EQ(wire[i][0], 0x40) << i;
  EXPECT_EQ(wire.back(), (Bytes{0x3C, 0x02, 0x00, 199 % 7}));
  EXPECT_TRUE(camera(0)->violations().empty());
}

TEST_F(SettingsWireTest, AFaultEndsTheWaitForRoom) {
  start("type-1");
  running->hostWaits.commandQueueRoom = 10min;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(CCDUSB_SetTriggerBurstCount(1, i), 1) << i;
  running->raiseFault();
  // Without the fault this call would wait for room for up to ten minutes, since nothing drains
  // the queue here.
  EXPECT_EQ(CCDUSB_SetTriggerBurstCount(1, 16), -2);
}

TEST_F(SettingsWireTest, WhileRunningNoDeviceJoinsTheWorkingSetAndUnInitStopsTheEngine) {
  load("eight-devices");
  classifyDevices({1});
  running = engine().openRunningEngine();
  ASSERT_TRUE(running);
  // Only one running engine at a time: a second open gives null and leaves the first one running.
  EXPECT_EQ(engine().openRunningEngine(), nullptr);
  EXPECT_EQ(CCDUSB_AddDeviceToWorkingSet(2), -2);
  EXPECT_FALSE(engine().devices().slot(2).inWorkingSet);
  // Removing stays allowed while running, and succeeds even for a device that was not in the set.
  EXPECT_EQ(CCDUSB_RemoveDeviceFromWorkingSet(2), 1);
  EXPECT_EQ(CCDUSB_UnInitDevice(), 0);
  EXPECT_FALSE(engine().running());
  EXPECT_TRUE(running->events.stopped());
  EXPECT_EQ(CCDUSB_SetExposureTime(1, 1000, 0), -1);
}

// A simulated camera whose ready-count replies the test writes.
class ReadyCountCamera : public kvsim::DeviceModel {
 public:
  explicit ReadyCountCamera(std::shared_ptr<kvsim::CameraModel> camera) : camera_(std::move(camera)) {}
  // Intercepts only the ready-count query, command 0x33. Other commands go to the wrapped camera
  // model, which handles them as usual.
  void onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) override {
    // The size is checked first because reading data[0] of an empty span is undefined.
    if (!data.empty() && data[0] == 0x33) {
      // 0x81 is the IN side of endpoint 1. An empty reply queues nothing at all, so the reader
      // meets silence and not an empty packet.
      if (!reply.empty()) port.queueIn(0x81, reply);
      return;
    }
    camera_->onEp1Out(port, data);
  }
  Bytes reply;  // empty: silent

 private:
  std::shared_ptr<kvsim::CameraModel> camera_;
};

TEST_F(SettingsWireTest, TheReadyCountIsReadFromItsReplyAndAShortReplyIsAFault) {
  const struct {
    const char* module;
    Bytes reply;
    // The count follows the two leading reply bytes, high byte first: 0x01 0x00 is 256.
    std::uint16_t count;
    bool fault;
  } cases[] = {
      {"LYN-3648", {0x33, 0xA5, 0x05}, 5, false}, {"LYN-1024", {0x33, 0xA5, 0x01, 0x00}, 256, false},
      {"LYN-1024", {0x33, 0xA5, 0x01}, 0, true},  // type 5 counts in two bytes
      {"LYN-3648", {0x33, 0xA5}, 0, true},        {"LYN-3648", {}, 0, true},
  };
  for (const auto& c : cases) {
    kvsim::CameraSetup setup;
    // The module name decides the camera type, and with it how many count bytes the engine
    // expects.
    setup.moduleNo = kvsim::identityField(c.module);
    auto model = std::make_shared<ReadyCountCamera>(std::make_shared<kvsim::CameraModel>(setup));
    model->reply = c.reply;
    kvsim::bus().add({}, model);
    classifyDevices({1});
    running = engine().openRunningEngine();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->QueryReadyCount(1), c.count) << c.module << ", " << c.reply.size() << " bytes";
    // A failed read gives a count of 0, so the fault flag is checked as well as the count.
    EXPECT_EQ(running->faulted(), c.fault) << c.module << ", " << c.reply.size() << " bytes";
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0x33, 0x01, 0x00}}));
    TearDown();
    SetUp();
  }
}

TEST_F(SettingsWireTest, AFailedSendFaultsTheEngineAndStopsTheDrain) {
  start("type-1");
  ASSERT_EQ(CCDUSB_SetSoftTrigger(1), 1);
  ASSERT_EQ(CCDUSB_SetSoftTrigger(1), 1);
  // Endpoint 0x01 is the OUT side that carries the commands. The fault is set after both commands
  // are queued, so it strikes during the drain and not in the setters.
  kvsim::bus().setFault(0, kvsim::Fault::Fail, 0x01);
  drain();
  EXPECT_TRUE(running->faulted());
  // The second command stays where it is: a faulted engine sends nothing more.
  EXPECT_EQ(running->commandQueues[0].GetElementUsedCount(), 1u);
}

}  // namespace
