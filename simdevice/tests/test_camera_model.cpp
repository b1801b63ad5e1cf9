// The simulated camera against a fake port: the bytes it answers with and the
// commands it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_camera.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks a CameraModel without a bus: a test hands the bytes of a command to onEp1Out together
// with a port that keeps what the camera queues, then compares the kept bytes and the recorded
// violations. The replies are looked at as soon as onEp1Out returns. Kept replies pile up behind
// each other, so a test with several commands must clear them in between or count their sum.
class FakePort : public kvsim::DevicePort {
 public:
  struct Queued {
    std::uint8_t endpoint;
    Bytes bytes;
  };
  std::vector<Queued> queued;

  // Copies the span, which is only lent for the call, and drops the ready time, so these tests
  // cannot see when a reply falls due.
  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, kvsim::Clock::time_point) override {
    queued.push_back({endpoint, Bytes(data.begin(), data.end())});
  }
  void clearIn(std::uint8_t) override {}
  kvsim::Clock::time_point now() const override { return {}; }
};

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The iterators are not checked: from + count must stay within bytes.size().
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The module number is padded with blanks and the other two fields with zero bytes, so the
// identity test sees both paddings come back unchanged.
kvsim::CameraSetup lynSetup() {
  kvsim::CameraSetup setup;
  setup.moduleNo = kvsim::identityField("LYN-3648E", kvsim::Padding::Blank);
  setup.serialNo = kvsim::identityField("12345");
  setup.userNo = kvsim::identityField("LAB-7");
  return setup;
}

class CameraModelTest : public ::testing::Test {
 protected:
  kvsim::CameraModel camera{lynSetup()};
  FakePort port;

  void send(const Bytes& command) { camera.onEp1Out(port, command); }
};

TEST(IdentityField, PadsWithNulOrBlanksAndCutsAtFourteen) {
  auto nul = kvsim::identityField("AB");
  EXPECT_EQ(Bytes(nul.begin(), nul.end()), (Bytes{'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  auto blank = kvsim::identityField("AB", kvsim::Padding::Blank);
  EXPECT_EQ(Bytes(blank.begin(), blank.end()), text("AB            "));
  // Sixteen characters go into fourteen places: E and F are dropped and no terminating zero is
  // left.
  auto longText = kvsim::identityField("0123456789ABCDEF");
  EXPECT_EQ(Bytes(longText.begin(), longText.end()), text("0123456789ABCD"));
}

TEST_F(CameraModelTest, IdentityReplyCarriesTheThreeFieldsAfterAThreeByteHeader) {
  send({0x21, 0x01, 0x00});
  ASSERT_EQ(port.queued.size(), 1u);
  EXPECT_EQ(port.queued[0].endpoint, 0x81);
  const Bytes& reply = port.queued[0].bytes;
  // 3 header bytes and three fields of 14 make 45; the fields begin at 3, 17 and 31.
  ASSERT_EQ(reply.size(), 45u);
  EXPECT_EQ(slice(reply, 0, 3), (Bytes{0x21, 0xA5, 0xA5}));
  EXPECT_EQ(slice(reply, 3, 14), text("LYN-3648E     "));
  EXPECT_EQ(slice(reply, 17, 14), (Bytes{'1', '2', '3', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slice(reply, 31, 5), text("LAB-7"));
  EXPECT_TRUE(camera.violations().empty());
}

TEST_F(CameraModelTest, IdentitySetByTheSceneShowsInTheNextReply) {
  camera.setIdentity(kvsim::identityField("QEM-2048"), kvsim::identityField("S-9"));
  send({0x21, 0x01, 0x00});
  ASSERT_EQ(port.queued.size(), 1u);
  EXPECT_EQ(slice(port.queued[0].bytes, 3, 8), text("QEM-2048"));
  EXPECT_EQ(slice(port.queued[0].bytes, 17, 3), text("S-9"));
  // The user number was not given to setIdentity, and the LAB-7 of the setup is gone: its first
  // byte reads 0.
  EXPECT_EQ(port.queued[0].bytes[31], 0);
}

TEST_F(CameraModelTest, FirmwareVersionReplyPerField) {
  // The three versions share no pattern of digits, so a reply that takes the wrong field shows.
  camera.setFirmware(kvsim::FirmwareField::UsbController, {3, 1, 4});
  camera.setFirmware(kvsim::FirmwareField::Application, {1, 5, 9});
  camera.setFirmware(kvsim::FirmwareField::Bootloader, {2, 6, 5});
  const struct {
    std::uint8_t field;
    Bytes reply;
  } cases[] = {
      {1, {0x01, 0xA5, 3, 1, 4}},
      {2, {0x01, 0xA5, 1, 5, 9}},
      {3, {0x01, 0xA5, 2, 6, 5}},
  };
  for (const auto& c : cases) {
    port.queued.clear();
    send({0x01, 0x01, c.field});
    ASSERT_EQ(port.queued.size(), 1u) << "field " << int(c.field);
    EXPECT_EQ(port.queued[0].bytes, c.reply) << "field " << int(c.field);
  }
  EXPECT_TRUE(camera.violations().empty());
}

// The second byte counts the data bytes after it: {0x21, 0x02, 0x00} announces two and brings one.
// The last case is the exception in the table: it is recorded as a violation and answered all the
// same.
TEST_F(CameraModelTest, CommandsItCannotTakeAreRecorded) {
  const struct {
    const char* what;
    Bytes command;
    bool replies;
  } cases[] = {
      {"empty transfer", {}, false},
      {"no length byte", {0x21}, false},
      {"length byte larger than the data", {0x21, 0x02, 0x00}, false},
      {"length byte smaller than the data", {0x21, 0x00, 0x00}, false},
      {"no data where one byte is due", {0x21, 0x00}, false},
      {"unknown opcode", {0x7E, 0x01, 0x00}, false},
      {"firmware field 0", {0x01, 0x01, 0x00}, false},
      {"firmware field 4", {0x01, 0x01, 0x04}, false},
      {"identity with a non-zero data byte", {0x21, 0x01, 0x01}, true},
  };
  for (const auto& c : cases) {
    // Both records are emptied for each case, because the counts below are per command.
    camera.clearViolations();
    port.queued.clear();
    send(c.command);
    EXPECT_EQ(camera.violations().size(), 1u) << c.what;
    EXPECT_EQ(port.queued.size(), c.replies ? 1u : 0u) << c.what;
  }
}

TEST_F(CameraModelTest, ReplyFaultsSpoilOnlyTheirOpcode) {
  camera.setReplyFault(0x21, kvsim::ReplyFault::Silent);
  send({0x21, 0x01, 0x00});
  send({0x01, 0x01, 0x01});
  // Two commands and one reply: the silent 0x21 adds nothing, so the entry at 0 belongs to 0x01.
  ASSERT_EQ(port.queued.size(), 1u);
  EXPECT_EQ(port.queued[0].bytes[0], 0x01);

  port.queued.clear();
  camera.setReplyFault(0x21, kvsim::ReplyFault::Short);
  send({0x21, 0x01, 0x00});
  ASSERT_EQ(port.queued.size(), 1u);
  // A short reply has half the length, rounded down: 45 / 2 = 22.
  EXPECT_EQ(port.queued[0].bytes.size(), 22u);

  port.queued.clear();
  camera.setReplyFault(0x21, kvsim::ReplyFault::None);
  send({0x21, 0x01, 0x00});
  ASSERT_EQ(port.queued.size(), 1u);
  EXPECT_EQ(port.queued[0].bytes.size(), 45u);
}

TEST_F(CameraModelTest, CountsCommandsPerOpcode) {
  send({0x21, 0x01, 0x00});
  send({0x21, 0x01, 0x00});
  send({0x7E, 0x00});
  EXPECT_EQ(camera.commandsReceived(0x21), 2u);
  // An opcode the camera does not know is counted like the others.
  EXPECT_EQ(camera.commandsReceived(0x7E), 1u);
  EXPECT_EQ(camera.commandsReceived(0x01), 0u);
}

}  // namespace
