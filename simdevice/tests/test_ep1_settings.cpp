// The simulated camera's side of the setting, EEPROM, flash and GPIO commands:
// what each does to the camera, what it answers, and what it refuses.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "sim_camera.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends setting, memory and GPIO commands as raw bytes to a camera of a chosen type. Bench returns
// the one reply a command may have, or nothing, and the tests compare it with the settings, the
// memories and the list of violations. Which commands and values are accepted depends on the
// camera type, so tests pick a type that takes what they send, and a table near the end pairs
// refused commands with types. A refused setting must leave the power-on values standing.
class FakePort : public kvsim::DevicePort {
 public:
  std::vector<Bytes> replies;
  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, kvsim::Clock::time_point) override {
    // A reply on another endpoint fails the test here, but is still kept, so the later checks run
    // on it.
    EXPECT_EQ(endpoint, 0x81);
    replies.emplace_back(data.begin(), data.end());
  }
  void clearIn(std::uint8_t) override {}
  kvsim::Clock::time_point now() const override { return {}; }
};

kvsim::CameraSetup ofType(int type) {
  kvsim::CameraSetup setup;
  setup.cameraType = type;
  return setup;
}

// One camera of a type and a port; send() returns the reply, if any.
struct Bench {
  explicit Bench(int type) : camera(ofType(type)) {}
  std::optional<Bytes> send(const Bytes& command) {
    port.replies.clear();
    camera.onEp1Out(port, command);
    // Holds for each command sent through the bench: a second reply would be an error even if the
    // first is right.
    EXPECT_LE(port.replies.size(), 1u);
    if (port.replies.empty()) return std::nullopt;
    return port.replies.front();
  }
  kvsim::CameraModel camera;
  FakePort port;
};

TEST(SimSettings, PowerOnSettingsFollowTheCameraType) {
  EXPECT_EQ(kvsim::powerOnSettings(1).exposureSteps, 10);
  EXPECT_EQ(kvsim::powerOnSettings(5).exposureSteps, 100);
  EXPECT_EQ(kvsim::powerOnSettings(1).bitMode, 16);
  EXPECT_EQ(kvsim::powerOnSettings(3).bitMode, 8);
  EXPECT_EQ(kvsim::powerOnSettings(5).gains, (std::array<std::uint8_t, 3>{6, 6, 6}));
  EXPECT_EQ(kvsim::powerOnSettings(6).gains, (std::array<std::uint8_t, 3>{14, 14, 14}));
  EXPECT_EQ(kvsim::powerOnSettings(6).bitMode, 16);
  // The length of an exposure step differs by type: 10 us for type 4, 100 us for type 0.
  EXPECT_EQ(kvsim::exposureStepUs(4), 10);
  EXPECT_EQ(kvsim::exposureStepUs(0), 100);
  Bench bench(3);
  EXPECT_EQ(bench.camera.settings(), kvsim::powerOnSettings(3));
  // The stored copy starts equal to the working settings, before any store command.
  EXPECT_EQ(bench.camera.storedSettings(), kvsim::powerOnSettings(3));
}

TEST(SimSettings, EachSettingCommandChangesItsSetting) {
  Bench bench(5);
  const Bytes commands[] = {
      {0x31, 0x02, 0x01, 0x2C},        // 300 steps
      {0x30, 0x01, 0x01},              // trigger mode
      {0x38, 0x01, 0x10},              // 16 bits
      {0x39, 0x03, 0x07, 0x2A, 0x09},  // gains, green 42
      {0x3A, 0x02, 0x00, 0x64},        // 1000 us
      {0x3C, 0x02, 0x01, 0x00},        // 256 frames per trigger
      {0x40, 0x02, 0x03, 0x0F},
      {0x40, 0x02, 0x01, 0x05},
      {0x3B, 0x01, 0x01},
      {0x3B, 0x01, 0x01},
  };
  // The setting commands are not answered; their effect shows only in settings() and
  // softTriggers().
  for (const Bytes& command : commands) EXPECT_EQ(bench.send(command), std::nullopt);
  const kvsim::CameraSettings s = bench.camera.settings();
  // Values of two bytes come high byte first: 0x012C is 300.
  EXPECT_EQ(s.exposureSteps, 300);
  EXPECT_EQ(s.workMode, 1);
  EXPECT_EQ(s.bitMode, 16);
  EXPECT_EQ(s.gains, (std::array<std::uint8_t, 3>{7, 42, 9}));
  // 0x64 is 100 units of 10 us.
  EXPECT_EQ(s.frameTimeUs, 1000u);
  EXPECT_EQ(s.burstCount, 256);
  // Sub-command 3 sets the configuration and sub-command 1 the output, so the two 0x40 commands
  // must not overwrite each other.
  EXPECT_EQ(s.gpioConfig, 0x0F);
  EXPECT_EQ(s.gpioOutput, 0x05);
  EXPECT_EQ(bench.camera.softTriggers(), 2u);
  EXPECT_TRUE(bench.camera.violations().empty());

  Bench type1(1);
  EXPECT_EQ(type1.send({0x3D, 0x02, 0x05, 0xDC}), std::nullopt);
  // 0x05DC is 1500, here in units of 100 us, unlike the 10 us of the frame time above.
  EXPECT_EQ(type1.camera.settings().burstFrameTimeUs, 150000u);
}

TEST(SimSettings, StoringKeepsACopyAndCountsEachKind) {
  Bench bench(1);
  bench.send({0x31, 0x02, 0x00, 0x20});
  bench.send({0x24, 0x01, 0x01});
  bench.send({0x31, 0x02, 0x00, 0x40});
  bench.send({0x24, 0x01, 0x00});
  bench.send({0x31, 0x02, 0x00, 0x50});
  // The second store took 0x40 as it was at that moment; the later 0x50 reaches only the working
  // settings.
  EXPECT_EQ(bench.camera.storedSettings().exposureSteps, 0x40);
  EXPECT_EQ(bench.camera.settings().exposureSteps, 0x50);
  // Both kinds write the same stored copy, but each has its own count.
  EXPECT_EQ(bench.camera.stores(), (kvsim::StoreCounts{1, 1}));
}

TEST(SimSettings, ReplyBytes) {
  Bench type5(5);
  type5.camera.setGpioInputs(0xA5);
  EXPECT_EQ(type5.send({0x41, 0x01, 0x00}), (Bytes{0x41, 0xA5, 0xA5}));
  const auto timing = type5.send({0x23, 0x01, 0x00});
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->size(), 19u);
  EXPECT_EQ((*timing)[0], 0x23);
  EXPECT_EQ((*timing)[13], 0);  // SHP
  EXPECT_EQ((*timing)[14], 0);  // SHD

  // A write answers with the whole command's length: 8 for four data bytes.
  EXPECT_EQ(type5.send({0x25, 0x06, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), (Bytes{0x25, 0xA5, 0x08}));
  // 7 is opcode, length byte, two address bytes and three data bytes.
  EXPECT_EQ(type5.send({0x25, 0x05, 0x40, 0x20, 0xAA, 0xBB, 0xCC}), (Bytes{0x25, 0xA5, 0x07}));
  // A read answers with 1 for success, the number of bytes, and then the bytes.
  EXPECT_EQ(type5.send({0x26, 0x03, 0x40, 0x20, 0x03}), (Bytes{0x01, 0x03, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(type5.camera.eeprom(0x4000, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  // Reads one byte more on each side to show that the write kept to its range.
  EXPECT_EQ(type5.camera.eeprom(0x401F, 5), (Bytes{0xFF, 0xAA, 0xBB, 0xCC, 0xFF}));
  EXPECT_TRUE(type5.camera.violations().empty());
}

TEST(SimSettings, TheEepromHoldsSixtyFourKibibytes) {
  Bench bench(3);
  // A request beyond the end is cut to the memory's size, 65536 bytes.
  EXPECT_EQ(bench.camera.eeprom(0, 0x20000).size(), 0x10000u);
  Bytes page(32);
  // Values 1 to 32, so the last byte of the EEPROM holds 32, which a check below relies on.
  std::iota(page.begin(), page.end(), std::uint8_t{1});
  // 0xFFE0 + 32 is 0x10000: the write ends exactly at the last byte and must still be accepted.
  Bytes write{0x25, 0x22, 0xFF, 0xE0};
  write.insert(write.end(), page.begin(), page.end());
  EXPECT_EQ(bench.send(write), (Bytes{0x25, 0xA5, 0x24}));
  EXPECT_EQ(bench.camera.eeprom(0xFFE0, 32), page);
  Bytes expected{0x01, 32};
  expected.insert(expected.end(), page.begin(), page.end());
  EXPECT_EQ(bench.send({0x26, 0x03, 0xFF, 0xE0, 0x20}), expected);
  EXPECT_TRUE(bench.camera.violations().empty());

  // Running past the end changes nothing and says so.
  EXPECT_EQ(bench.send({0x25, 0x04, 0xFF, 0xFF, 0x01, 0x02}), (Bytes{0x25, 0xA5, 0x00}));
  EXPECT_EQ(bench.camera.eeprom(0xFFFF, 1), (Bytes{32}));
  const auto past = bench.send({0x26, 0x03, 0xFF, 0xF0, 0x20});
  ASSERT_TRUE(past);
  // A refused read keeps its full length, 2 + 32 bytes, so the host's transfer is as long as for a
  // good one.
  EXPECT_EQ(past->size(), 34u);
  EXPECT_EQ((*past)[0], 0x00);
  EXPECT_EQ(bench.camera.violations().size(), 2u);
}

TEST(SimSettings, FlashIsErasedByPageAndProgrammedByClearingBits) {
  Bench bench(1);
  bench.send({0x51, 0x01, 0x01});  // the bootloader programs the flash
  bench.send({0x10, 0x01, 0x08});  // page 8 is 0x1000
  Bytes block{0x11, 0x22, 0x10, 0x00};
  // The remainder is taken before the or: the data runs 0xF0 to 0xFF, twice.
  for (int i = 0; i < 32; ++i) block.push_back(static_cast<std::uint8_t>(0xF0 | i % 16));
  bench.send(block);
  EXPECT_EQ(bench.camera.flash(0x1000, 2), (Bytes{0xF0, 0xF1}));
  // Index 4 is the first data byte. Programming 0x0F over 0xF0 leaves only bits set in both, which
  // is none: 0x00.
  block[4] = 0x0F;
  bench.send(block);
  EXPECT_EQ(bench.camera.flash(0x1000, 1), (Bytes{0x00}));
  bench.send({0x10, 0x01, 0x08});  // page 8 is 0x1000
  EXPECT_EQ(bench.camera.flash(0x1000, 2), (Bytes{0xFF, 0xFF}));

  bench.send({0x27, 0x01, 0x01});
  EXPECT_TRUE(bench.camera.flashProtected());
  // While protected, the block is dropped without a violation, as the last check of the test
  // shows.
  bench.send(block);
  EXPECT_EQ(bench.camera.flash(0x1000, 1), (Bytes{0xFF}));
  bench.send({0x27, 0x01, 0x00});
  EXPECT_FALSE(bench.camera.flashProtected());
  EXPECT_TRUE(bench.camera.violations().empty());
}

TEST(SimSettings, AnIdentityWrittenIsReadBack) {
  Bench bench(1);
  Bytes write{0x20, 0x2B, 0x01};
  // Each text has 13 characters and gets a closing zero: 3 + 3 * 14 = 45 bytes in the command.
  for (std::string field : {"LYN-2048E    ", "46-120419-015", "LAB          "}) {
    write.insert(write.end(), field.begin(), field.end());
    write.push_back(0x00);
  }
  ASSERT_EQ(write.size(), 45u);
  bench.send(write);
  const auto identity = bench.send({0x21, 0x01, 0x00});
  ASSERT_TRUE(identity);
  // The length 14 is given because the string would otherwise end before its zero byte.
  EXPECT_EQ(std::string(identity->begin() + 3, identity->begin() + 17), std::string("LYN-2048E    \0", 14));
  EXPECT_EQ(std::string(identity->begin() + 17, identity->begin() + 30), "46-120419-015");
  // Byte 30 is the zero that closes the serial number, so the user number begins at 31.
  EXPECT_EQ(std::string(identity->begin() + 31, identity->begin() + 34), "LAB");
  EXPECT_TRUE(bench.camera.violations().empty());
}

TEST(SimSettings, CommandsTheCameraCannotTakeAreRecordedAndIgnored) {
  const struct {
    const char* what;
    int type;
    Bytes command;
  } cases[] = {
      {"bit mode on type 1", 1, {0x38, 0x01, 0x10}},
      {"12 bits", 3, {0x38, 0x01, 0x0C}},
      {"8 bits on type 6", 6, {0x38, 0x01, 0x08}},
      {"gains on type 2", 2, {0x39, 0x03, 1, 1, 1}},
      {"green 5 on type 4", 4, {0x39, 0x03, 1, 5, 1}},
      {"green 43 on type 5", 5, {0x39, 0x03, 1, 43, 1}},
      {"green 64 on type 6", 6, {0x39, 0x03, 1, 64, 1}},
      {"frame time on type 4", 4, {0x3A, 0x02, 0x00, 0x64}},
      {"soft trigger on type 2", 2, {0x3B, 0x01, 0x01}},
      {"exposure of no steps", 1, {0x31, 0x02, 0x00, 0x00}},
      {"work mode 2", 1, {0x30, 0x01, 0x02}},
      {"GPIO sub-command 2", 1, {0x40, 0x02, 0x02, 0x00}},
      {"store kind 2", 1, {0x24, 0x01, 0x02}},
      {"flash erase on type 3", 3, {0x10, 0x01, 0x08}},
      {"flash erase while the application runs", 1, {0x10, 0x01, 0x08}},
      {"staying in a bootloader that type 3 has not", 3, {0x51, 0x01, 0x01}},
      {"calibration on type 2", 2, {0x61, 0x01, 0x00}},
      {"second calibration voltage on type 2", 2, {0x63, 0x02, 0x00, 0x20}},
      {"sensor phases on type 4", 4, {0x64, 0x03, 1, 2, 3}},
      {"sensor timing on type 1", 1, {0x23, 0x01, 0x00}},
      {"EEPROM write of no bytes", 1, {0x25, 0x02, 0x40, 0x00}},
      {"EEPROM read of no bytes", 1, {0x26, 0x03, 0x40, 0x00, 0x00}},
      {"identity without its first byte 1", 1,
       [] {
         // The size and length byte are right, so the one violation can only come from the first
         // data byte, 2 instead of 1.
         Bytes write(45, 0x00);
         write[0] = 0x20;
         write[1] = 0x2B;
         write[2] = 0x02;
         return write;
       }()},
  };
  for (const auto& c : cases) {
    // Each case gets a new camera; otherwise violations would add up and an accepted value could
    // carry over.
    Bench bench(c.type);
    bench.send(c.command);
    EXPECT_EQ(bench.camera.violations().size(), 1u) << c.what;
    // Catches a command that is recorded as refused and takes effect all the same.
    EXPECT_EQ(bench.camera.settings(), kvsim::powerOnSettings(c.type)) << c.what;
    EXPECT_EQ(bench.camera.softTriggers(), 0u) << c.what;
  }
}

TEST(SimSettings, ARefusedReplySaysFailureInItsFirstByte) {
  Bench bench(3);
  bench.camera.setReplyFault(0x26, kvsim::ReplyFault::Refused);
  // The refusal keeps the shape of a good reply: the count 2 and two data bytes, here zeros,
  // behind a first byte of 0 instead of 1.
  EXPECT_EQ(bench.send({0x26, 0x03, 0x40, 0x00, 0x02}), (Bytes{0x00, 0x02, 0x00, 0x00}));
}

}  // namespace
