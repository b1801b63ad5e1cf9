// The setting commands as bytes, the replies the engine reads, and the values
// the setting functions accept per camera type.
#include <gtest/gtest.h>

#include <vector>

#include "camera_types.h"
#include "ep1_commands.h"
#include "setting_rules.h"

namespace {

namespace ep1 = framegate::ep1;
namespace rules = framegate::rules;
using Bytes = std::vector<std::uint8_t>;

// Compares the encoded setting commands with their exact bytes, decodes sample replies, and probes
// the limits of the setting rules. A command is its code, the number of payload bytes, then the
// payload with 16-bit values high byte first. Encoders and rules meet at the same limits: a time
// is sent as a 16-bit number of steps, so the largest accepted time is 65535 steps. The tests
// share no state, and the tables name the failing row.
Bytes bytesOf(const ep1::Command& command) { return Bytes(command.bytes().begin(), command.bytes().end()); }

// Times are divided by their step and the remainder is dropped: 1055 in steps of 100 gives 10, or
// 0x0A. A frame time of 1000 is sent as 100 (0x64), in steps of 10, and a burst frame time of
// 150000 as 1500 (0x05DC), in steps of 100. GPIO directions and outputs share code 0x40 and differ
// in the first payload byte, 0x03 or 0x01.
TEST(SettingCommands, Encode) {
  const std::uint8_t page[] = {0xAA, 0xBB, 0xCC};
  const struct {
    const char* what;
    ep1::Command command;
    Bytes wire;
  } cases[] = {
      {"exposure 655350 us in 10 us steps", ep1::exposureTime(655350, 10), {0x31, 0x02, 0xFF, 0xFF}},
      {"exposure 6553500 us in 100 us steps", ep1::exposureTime(6553500, 100), {0x31, 0x02, 0xFF, 0xFF}},
      {"exposure truncated toward zero", ep1::exposureTime(1055, 100), {0x31, 0x02, 0x00, 0x0A}},
      {"exposure 15 us in 10 us steps", ep1::exposureTime(15, 10), {0x31, 0x02, 0x00, 0x01}},
      {"frame time", ep1::frameTime(1000), {0x3A, 0x02, 0x00, 0x64}},
      {"bit mode", ep1::bitMode(16), {0x38, 0x01, 0x10}},
      {"gains", ep1::gains(200, 0, 255), {0x39, 0x03, 0xC8, 0x00, 0xFF}},
      {"store the settings", ep1::storeConfig(ep1::Store::Data), {0x24, 0x01, 0x01}},
      {"store the configuration", ep1::storeConfig(ep1::Store::Configuration), {0x24, 0x01, 0x00}},
      {"trigger mode", ep1::workMode(true), {0x30, 0x01, 0x01}},
      {"continuous mode", ep1::workMode(false), {0x30, 0x01, 0x00}},
      {"soft trigger", ep1::softTrigger(), {0x3B, 0x01, 0x01}},
      {"burst count", ep1::triggerBurstCount(3), {0x3C, 0x02, 0x00, 0x03}},
      {"burst frame time", ep1::triggerBurstFrameTime(150000), {0x3D, 0x02, 0x05, 0xDC}},
      {"GPIO directions", ep1::gpioConfig(0x0F), {0x40, 0x02, 0x03, 0x0F}},
      {"GPIO outputs", ep1::gpioOutput(0x05), {0x40, 0x02, 0x01, 0x05}},
      {"GPIO read", ep1::gpioRead(), {0x41, 0x01, 0x00}},
      {"calibration voltage", ep1::calVoltage(0x0120), {0x60, 0x02, 0x01, 0x20}},
      {"second calibration voltage", ep1::calVoltage2(32), {0x63, 0x02, 0x00, 0x20}},
      {"SHP, SHD, DOUT", ep1::sensorTimingShp(1, 2, 3), {0x64, 0x03, 1, 2, 3}},
      {"RG, H1, H3", ep1::sensorTimingRg(0, 4, 0), {0x65, 0x03, 0, 4, 0}},
      {"ready count", ep1::readyCount(), {0x33, 0x01, 0x00}},
      {"EEPROM write", ep1::eepromWrite(0x4020, page), {0x25, 0x05, 0x40, 0x20, 0xAA, 0xBB, 0xCC}},
      {"EEPROM read", ep1::eepromRead(0x4020, 3), {0x26, 0x03, 0x40, 0x20, 0x03}},
  };
  for (const auto& c : cases) EXPECT_EQ(bytesOf(c.command), c.wire) << c.what;
}

TEST(SettingCommands, ThirtyTwoByteEepromPageFillsThirtySixBytes) {
  const std::vector<std::uint8_t> page(32, 0x5A);
  const Bytes wire = bytesOf(ep1::eepromWrite(0xFFE0, page));
  // Two header bytes, two address bytes and 32 data bytes. It is an ASSERT because the next check
  // reads the first four bytes. The length byte 0x22 is 34, the address plus the data, and a page
  // at 0xFFE0 ends exactly at 0xFFFF, the last 16-bit address.
  ASSERT_EQ(wire.size(), 36u);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 4), (Bytes{0x25, 0x22, 0xFF, 0xE0}));
}

TEST(SettingCommands, DecodeReplies) {
  // The flag chooses the width of the count: false reads the single byte after the two leading
  // ones, true reads two bytes, high byte first, so 0x01, 0x00 is 256.
  EXPECT_EQ(ep1::decodeReadyCount(Bytes{0x33, 0xA5, 0x05}, false), 5);
  EXPECT_EQ(ep1::decodeReadyCount(Bytes{0x33, 0xA5, 0x01, 0x00}, true), 256);
  // A reply too short to hold the count is no count, not a guess.
  EXPECT_EQ(ep1::decodeReadyCount(Bytes{0x33, 0xA5, 0x01}, true), std::nullopt);
  EXPECT_EQ(ep1::decodeReadyCount(Bytes{0x33, 0xA5}, false), std::nullopt);
  EXPECT_EQ(ep1::decodeGpioInputs(Bytes{0x41, 0xA5, 0xA5}), 0xA5);
  EXPECT_EQ(ep1::decodeGpioInputs(Bytes{0x41, 0xA5}), std::nullopt);

  // A good reply starts with 0x01 and the number of bytes, followed by the data, which is returned
  // without those two.
  const Bytes reply{0x01, 0x03, 0xAA, 0xBB, 0xCC};
  const auto read = ep1::decodeEepromRead(reply, 3);
  ASSERT_TRUE(read);
  EXPECT_EQ(Bytes(read->begin(), read->end()), (Bytes{0xAA, 0xBB, 0xCC}));
  // The first reply is complete but starts with 0x00; the second announces three bytes and holds
  // two. Both give no data.
  EXPECT_EQ(ep1::decodeEepromRead(Bytes{0x00, 0x03, 0xAA, 0xBB, 0xCC}, 3), std::nullopt);
  EXPECT_EQ(ep1::decodeEepromRead(Bytes{0x01, 0x03, 0xAA, 0xBB}, 3), std::nullopt);
}

// The cases put one step at 100 us for type 1 and at 10 us for type 5, so the ranges are 100 to
// 6553500 us and 10 to 655350 us. A value between steps is accepted, as 15 us for type 4 shows;
// the encoder then cuts it to one step. One microsecond over the top is refused, although the
// division would still give 65535.
TEST(SettingRules, ExposureFromOneStepToSixteenBitsOfSteps) {
  const struct {
    int type;
    std::int32_t us;
    bool accepted;
  } cases[] = {
      {1, 6553500, true}, {1, 6553501, false}, {1, 100, true}, {1, 99, false},    {1, 0, false}, {1, -1, false},
      {5, 655350, true},  {5, 655351, false},  {5, 10, true},  {5, 9, false},     {4, 15, true}, {4, 5, false},
      {6, 655350, true},  {0, 6553500, true},  {3, 100, true}, {2, -1000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules::exposureAccepted(c.type, c.us), c.accepted) << "type " << c.type << ", " << c.us << " us";
}

// Green runs from 1 to 4 for type 4, from 6 to 42 for type 5 and from 0 to 63 for type 6. Red and
// blue are not held to green's range: type 4 takes 9 for both. For type 3 the three gains only
// have to lie in 0 to 255.
TEST(SettingRules, GainsAreBytesAndGreenStaysInTheCamerasRange) {
  const struct {
    int type;
    std::int32_t red, green, blue;
    bool accepted;
  } cases[] = {
      {4, 9, 4, 9, true},    {4, 1, 5, 1, false},    {4, 1, 0, 1, false},  {4, 1, 1, 1, true},    {5, 1, 6, 1, true},
      {5, 1, 42, 1, true},   {5, 1, 5, 1, false},    {5, 1, 43, 1, false}, {6, 0, 0, 0, true},    {6, 0, 63, 0, true},
      {6, 0, 64, 0, false},  {3, 200, 0, 255, true}, {3, 0, 255, 0, true}, {3, 256, 1, 1, false}, {3, 1, 1, -1, false},
      {3, 1, 256, 1, false}, {0, 1, 300, 1, false},  {0, 7, 7, 7, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules::gainsAccepted(c.type, c.red, c.green, c.blue), c.accepted)
        << "type " << c.type << ": " << c.red << ", " << c.green << ", " << c.blue;
}

// The limits are 65535 units: 655350 for the frame time in units of 10, 6553500 for the burst
// frame time in units of 100, and 65535 for the plain count. Unlike an exposure, zero is accepted
// here.
TEST(SettingRules, TimesAndCountsFitSixteenBitsOfTheirUnits) {
  EXPECT_TRUE(rules::frameTimeAccepted(0));
  EXPECT_TRUE(rules::frameTimeAccepted(655350));
  EXPECT_FALSE(rules::frameTimeAccepted(655351));
  EXPECT_FALSE(rules::frameTimeAccepted(-1));
  EXPECT_TRUE(rules::burstFrameTimeAccepted(6553500));
  EXPECT_FALSE(rules::burstFrameTimeAccepted(6553501));
  EXPECT_FALSE(rules::burstFrameTimeAccepted(-100));
  EXPECT_TRUE(rules::burstCountAccepted(0));
  EXPECT_TRUE(rules::burstCountAccepted(65535));
  EXPECT_FALSE(rules::burstCountAccepted(65536));
  EXPECT_FALSE(rules::burstCountAccepted(-1));
}

TEST(SettingRules, BitModeIsEightOrSixteen) {
  EXPECT_EQ(rules::bitModeFor(3, 8), 8);
  EXPECT_EQ(rules::bitModeFor(3, 16), 16);
  // A request for neither 8 nor 16 is not refused but becomes 16, as 12 and 0 do here.
  EXPECT_EQ(rules::bitModeFor(3, 12), 16);
  EXPECT_EQ(rules::bitModeFor(5, 0), 16);
  EXPECT_EQ(rules::bitModeFor(6, 8), 16);  // four samples per pixel need 16 bits
}

TEST(SettingRules, ASettingsRecordIsCheckedLikeTheSingleSetters) {
  // The values are matched to the fields by position, so reordering the members of TFrameSetting
  // would silently change this record. The cases below copy it and alter one field each.
  const TFrameSetting good{1, 3, 2000, 255, 0, 7, 8, 9, 8, 0};
  EXPECT_TRUE(rules::frameSettingAccepted(3, good));
  TFrameSetting zeroExposure = good;
  zeroExposure.ExposureTime = 0;
  EXPECT_FALSE(rules::frameSettingAccepted(3, zeroExposure));
  TFrameSetting badGreen = good;
  badGreen.GreenGain = 5;
  // A green gain of 5 fits a byte but lies just above type 4's highest value, 4, so the record
  // check has to apply the range of the camera type.
  EXPECT_FALSE(rules::frameSettingAccepted(4, badGreen));
  // Types that are sent no gains do not have them checked.
  EXPECT_TRUE(rules::frameSettingAccepted(1, badGreen));
  TFrameSetting negativeFrameTime = good;
  negativeFrameTime.FrameTime = -1;
  EXPECT_FALSE(rules::frameSettingAccepted(5, negativeFrameTime));
}

}  // namespace
