// The bytes of the identity and firmware-version exchanges.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ep1_commands.h"

namespace {

namespace ep1 = framegate::ep1;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const ep1::Command& command) { return Bytes(command.bytes().begin(), command.bytes().end()); }

// The whole array is taken, including zero bytes, so a comparison also covers the field's padding.
template <std::size_t N>
std::string textOf(const std::array<char, N>& field) {
  return std::string(field.begin(), field.end());
}

// A full reply is 45 bytes: 3 leading bytes and three fields of 14.
Bytes identityReply(std::size_t size) {
  Bytes reply(45, 0);
  // The lengths 3 and 14 are given explicitly because a string built from a plain literal would
  // end at the first zero byte.
  const std::string fields =
      std::string("\x21\xA5\xA5", 3) + "LYN-3648E     " + std::string("12345\0\0\0\0\0\0\0\0\0", 14) + "USER-NUMBER-01";
  std::copy(fields.begin(), fields.end(), reply.begin());
  // Cuts the reply short after it is filled, so a short one ends in the middle of real data.
  reply.resize(size);
  return reply;
}

TEST(Ep1Commands, EncodeAsOpcodeLengthAndData) {
  EXPECT_EQ(bytesOf(ep1::readIdentity()), (Bytes{0x21, 0x01, 0x00}));
  EXPECT_EQ(bytesOf(ep1::firmwareVersion(ep1::FirmwareField::UsbController)), (Bytes{0x01, 0x01, 0x01}));
  EXPECT_EQ(bytesOf(ep1::firmwareVersion(ep1::FirmwareField::Bootloader)), (Bytes{0x01, 0x01, 0x03}));
  // A command without data still has its length byte, which is then 0.
  EXPECT_EQ(bytesOf(ep1::Command(framegate::Opcode::SoftTrigger, {})), (Bytes{0x3B, 0x00}));
  EXPECT_EQ(bytesOf(ep1::readyCount()), (Bytes{0x33, 0x01, 0x00}));
  EXPECT_EQ(bytesOf(ep1::hardwareReset()), (Bytes{0x50, 0x01, 0x01}));
}

// Opcode and length take 2 bytes, so 62 bytes of data make 64; one more must throw rather than be
// cut.
TEST(Ep1Commands, CommandDataIsAtMostSixtyTwoBytes) {
  const Bytes longest(62, 0xAB);
  EXPECT_EQ(ep1::Command(framegate::Opcode::EepromWrite, longest).bytes().size(), 64u);
  const Bytes tooLong(63, 0xAB);
  EXPECT_THROW(ep1::Command(framegate::Opcode::EepromWrite, tooLong), std::length_error);
}

TEST(Ep1Commands, IdentityFieldsAreTakenVerbatim) {
  const auto identity = ep1::decodeIdentity(identityReply(45));
  ASSERT_TRUE(identity);
  EXPECT_EQ(textOf(identity->moduleNo), "LYN-3648E     ");
  EXPECT_EQ(textOf(identity->serialNo), std::string("12345\0\0\0\0\0\0\0\0\0", 14));
  EXPECT_EQ(textOf(identity->userNo), "USER-NUMBER-01");
}

// The serial number ends at byte 31 (3 + 14 + 14). With 30 bytes its last character is missing and
// decoding fails; with 31 only the user number is absent and reads as 14 zero bytes.
TEST(Ep1Commands, IdentityNeedsTheSerialNumberComplete) {
  EXPECT_FALSE(ep1::decodeIdentity(identityReply(0)));
  EXPECT_FALSE(ep1::decodeIdentity(identityReply(30)));
  const auto identity = ep1::decodeIdentity(identityReply(31));
  ASSERT_TRUE(identity);
  EXPECT_EQ(textOf(identity->serialNo).substr(0, 5), "12345");
  EXPECT_EQ(textOf(identity->userNo), std::string(14, '\0'));
}

// Bytes 3, 1 and 4 become 0x030104, first byte highest. The two leading bytes are not checked and
// extra bytes are ignored, but a reply under five bytes gives no version.
TEST(Ep1Commands, FirmwareVersionPacksReplyBytesTwoToFour) {
  EXPECT_EQ(ep1::decodeFirmwareVersion(Bytes{0x01, 0xA5, 3, 1, 4}), 0x030104);
  EXPECT_EQ(ep1::decodeFirmwareVersion(Bytes{0, 0, 0xFF, 0xFF, 0xFF}), 0xFFFFFF);
  EXPECT_EQ(ep1::decodeFirmwareVersion(Bytes{0x01, 0xA5, 3, 1, 4, 0, 0, 0}), 0x030104);
  EXPECT_FALSE(ep1::decodeFirmwareVersion(Bytes{0x01, 0xA5, 3, 1}));
  EXPECT_FALSE(ep1::decodeFirmwareVersion(Bytes{}));
}

}  // namespace
