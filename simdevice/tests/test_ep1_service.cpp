// The simulated camera's side of the factory and service commands: the type-1
// bootloader and its flash, the firmware that types 2..6 keep in the EEPROM,
// calibration voltages, sensor timing phases and the resets.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sim_camera.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends the service commands as raw bytes and judges the camera by its reply and by the state it
// lets tests read. For type 1 the order matters: 0x51 with 1 enters the bootloader, 0x10 erases a
// page, 0x11 programs blocks, and 0x51 with 0 starts the application if the image is valid. Types
// 2 to 6 are checked through a header and an image in the EEPROM. The remaining test sets voltages
// and phases and reads them back.
class FakePort : public kvsim::DevicePort {
 public:
  std::vector<Bytes> replies;
  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, kvsim::Clock::time_point) override {
    // Data for other endpoints is dropped without failing the test.
    if (endpoint == 0x81) replies.emplace_back(data.begin(), data.end());
  }
  void clearIn(std::uint8_t) override {}
  kvsim::Clock::time_point now() const override { return {}; }
};

struct Bench {
  explicit Bench(int type)
      : camera([type] {
          // The setup is filled in inside the initialiser because the camera takes it when it is
          // constructed.
          kvsim::CameraSetup setup;
          setup.cameraType = type;
          // Index 1 is what version field 2 reports, so 3.2.7 marks the application the camera
          // came with.
          setup.firmware[1] = {3, 2, 7};
          return setup;
        }()) {}
  std::optional<Bytes> send(const Bytes& command) {
    // An old reply must not pass for the answer to a command that gets none.
    port.replies.clear();
    camera.onEp1Out(port, command);
    if (port.replies.empty()) return std::nullopt;
    return port.replies.front();
  }
  // Without a reply this is an empty vector, so a comparison fails instead of an exception ending
  // the test.
  Bytes version(std::uint8_t field) { return send({0x01, 0x01, field}).value_or(Bytes{}); }
  kvsim::CameraModel camera;
  FakePort port;
};

// CRC-16/CCITT-FALSE written out for the test.
std::uint16_t crc(const Bytes& bytes, std::size_t from) {
  unsigned value = 0xFFFF;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    value ^= unsigned{bytes[i]} << 8;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x8000 ? value << 1 ^ 0x1021 : value << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(value);
}

// An application image of `length` bytes with version 4.5.6, its length and
// CRC filled in as the bootloader wants them.
Bytes applicationImage(std::size_t length) {
  // Needs at least 25 bytes, because the version is written up to index 24.
  Bytes image(length);
  // Steps of 7 make neighbouring bytes differ, so a block at the wrong address shows.
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  // The length counts from byte 8 on, high byte first: 100 bytes give 92, stored as 0x00 0x5C.
  image[8] = static_cast<std::uint8_t>((length - 8) >> 8);
  image[9] = static_cast<std::uint8_t>(length - 8);
  image[14] = 0x87, image[15] = 0xA5, image[16] = 0x5A, image[17] = 0x0F;
  image[22] = 4, image[23] = 5, image[24] = 6;
  // Must come last: the sum covers the length, the marks and the version set above.
  const std::uint16_t sum = crc(image, 8);
  image[6] = static_cast<std::uint8_t>(sum >> 8);
  image[7] = static_cast<std::uint8_t>(sum);
  return image;
}

// The camera must be in its bootloader. Only page 8 is erased, and a page has 512 bytes (page 8
// begins at 0x1000), so a longer image would run into pages not erased here.
void program(Bench& bench, const Bytes& image) {
  bench.send({0x10, 0x01, 0x08});
  // 100 bytes take four blocks; the last holds 4 image bytes and 28 of filler.
  for (std::size_t at = 0; at < image.size(); at += 32) {
    const std::size_t address = 0x1000 + at;
    // 0x22 is 34: two address bytes, high byte first, and 32 data bytes.
    Bytes block{0x11, 0x22, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    // Programming can only clear bits, so 0xFF as filler leaves the erased flash as it is.
    for (std::size_t i = 0; i < 32; ++i) block.push_back(at + i < image.size() ? image[at + i] : 0xFF);
    bench.send(block);
  }
}

TEST(SimBootloader, ReportsNoApplicationVersionWhileItRuns) {
  Bench bench(1);
  EXPECT_EQ(bench.version(2), (Bytes{0x01, 0xA5, 3, 2, 7}));
  EXPECT_FALSE(bench.camera.inBootloader());
  bench.send({0x51, 0x01, 0x01});
  EXPECT_TRUE(bench.camera.inBootloader());
  EXPECT_EQ(bench.version(2), (Bytes{0x01, 0xA5, 0, 0, 0}));
  // The bootloader's own version is still reported while the application's reads as zeros.
  EXPECT_EQ(bench.version(3), (Bytes{0x01, 0xA5, 1, 0, 3}));
  // The factory image is valid: a reset without a download starts it again.
  bench.send({0x51, 0x01, 0x00});
  EXPECT_FALSE(bench.camera.inBootloader());
  EXPECT_EQ(bench.version(2), (Bytes{0x01, 0xA5, 3, 2, 7}));
  EXPECT_TRUE(bench.camera.violations().empty());
}

TEST(SimBootloader, StartsAProgrammedImageAndReportsItsVersion) {
  Bench bench(1);
  bench.send({0x51, 0x01, 0x01});
  const Bytes image = applicationImage(100);
  program(bench, image);
  EXPECT_EQ(bench.camera.flash(0x1000, 100), image);
  // 0x1064 is 0x1000 + 100, the first byte after the image.
  EXPECT_EQ(bench.camera.flash(0x1064, 28), Bytes(28, 0xFF));
  bench.send({0x51, 0x01, 0x00});
  EXPECT_FALSE(bench.camera.inBootloader());
  EXPECT_EQ(bench.version(2), (Bytes{0x01, 0xA5, 4, 5, 6}));
  EXPECT_TRUE(bench.camera.violations().empty());
}

TEST(SimBootloader, StaysWhenTheImageIsNotValid) {
  const struct {
    const char* what;
    std::size_t byte;
  } spoils[] = {{"CRC", 6}, {"length", 9}, {"magic", 15}, {"covered byte", 60}};
  for (const auto& spoil : spoils) {
    Bench bench(1);
    bench.send({0x51, 0x01, 0x01});
    Bytes image = applicationImage(100);
    // Spoiled after the sum was computed, which is not renewed, so the image no longer agrees with
    // its CRC in any of the four cases.
    image[spoil.byte] ^= 0x01;
    program(bench, image);
    bench.send({0x51, 0x01, 0x00});
    EXPECT_TRUE(bench.camera.inBootloader()) << spoil.what;
    EXPECT_EQ(bench.version(2), (Bytes{0x01, 0xA5, 0, 0, 0})) << spoil.what;
  }
  // A page of 0xFF bytes is no valid image either.
  Bench erased(1);
  erased.send({0x51, 0x01, 0x01});
  erased.send({0x10, 0x01, 0x08});
  erased.send({0x51, 0x01, 0x00});
  EXPECT_TRUE(erased.camera.inBootloader());
}

TEST(SimBootloader, NeverTouchesItsOwnPages) {
  Bench bench(1);
  bench.send({0x51, 0x01, 0x01});
  const Bytes before = bench.camera.flash(0, 0x1000);
  // Page 7 ends at 0x0FFF, directly below the application.
  bench.send({0x10, 0x01, 0x07});
  Bytes block{0x11, 0x22, 0x0F, 0xE0};
  // Zeros would clear every bit they reach, so a block that got through could not go unnoticed.
  block.resize(36, 0x00);
  bench.send(block);
  // 32 bytes from 0xFFF0 end beyond 0xFFFF; with an address cut to 16 bits the second half would
  // land at 0, in the bootloader.
  Bytes wrapped{0x11, 0x22, 0xFF, 0xF0};
  wrapped.resize(36, 0x00);
  bench.send(wrapped);
  EXPECT_EQ(bench.camera.flash(0, 0x1000), before);
  // The 16 bytes that would have fitted are not programmed either: the block is refused whole.
  EXPECT_EQ(bench.camera.flash(0xFFF0, 16), Bytes(16, 0xFF));
  EXPECT_EQ(bench.camera.violations().size(), 3u);
}

TEST(SimEepromFirmware, TypesTwoToSixComeWithAHeaderAndAnImage) {
  for (int type = 2; type <= 6; ++type) {
    Bench bench(type);
    const auto firmware = bench.camera.eepromFirmware();
    ASSERT_TRUE(firmware) << type;
    EXPECT_EQ(bench.camera.eeprom(0x4000, 2), (Bytes{0x66, 0x88})) << type;
    EXPECT_EQ(*firmware, bench.camera.eeprom(0x4080, firmware->size())) << type;
  }
  EXPECT_FALSE(Bench(1).camera.eepromFirmware());
  EXPECT_FALSE(Bench(0).camera.eepromFirmware());

  Bench bench(3);
  bench.send({0x25, 0x06, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  // With the marks 0x66 0x88 erased there is no firmware, whatever still stands at 0x4080.
  EXPECT_FALSE(bench.camera.eepromFirmware());
  bench.send({0x25, 0x05, 0x40, 0x80, 1, 2, 3});
  // The header is the two marks and the image length, here 3, so exactly the three bytes just
  // written come back.
  bench.send({0x25, 0x06, 0x40, 0x00, 0x66, 0x88, 0x00, 0x03});
  EXPECT_EQ(bench.camera.eepromFirmware(), (Bytes{1, 2, 3}));
}

TEST(SimEepromFirmware, WornCellsAcknowledgeButKeepTheirBytes) {
  Bench bench(3);
  bench.camera.wearOutEeprom(0x40A1, 1);
  // The acknowledgement is that of a good write, 7 for the whole command; only reading back
  // reveals the worn cell.
  EXPECT_EQ(bench.send({0x25, 0x05, 0x40, 0xA0, 1, 2, 3}), (Bytes{0x25, 0xA5, 0x07}));
  EXPECT_EQ(bench.send({0x26, 0x03, 0x40, 0xA0, 0x03}), (Bytes{0x01, 0x03, 1, bench.camera.eeprom(0x40A1, 1)[0], 3}));
  // Had the cell held 2 before, the read above would prove nothing.
  EXPECT_NE(bench.camera.eeprom(0x40A1, 1)[0], 2);
}

TEST(SimService, CalibrationVoltagesAndPhases) {
  Bench type1(1);
  EXPECT_EQ(type1.send({0x60, 0x02, 0x01, 0x2C}), std::nullopt);
  // 0x012C is 300, the voltage set by the command before, which itself gets no reply.
  EXPECT_EQ(type1.send({0x62, 0x01, 0x00}), (Bytes{0x62, 0xA5, 0x01, 0x2C}));
  type1.send({0x61, 0x01, 0x00});
  EXPECT_EQ(type1.send({0x62, 0x01, 0x00}), (Bytes{0x62, 0xA5, 0x09, 0xC4}));  // 2500

  Bench type4(4);
  type4.send({0x60, 0x02, 0x00, 0x20});
  type4.send({0x63, 0x02, 0x00, 0x40});
  EXPECT_EQ(type4.camera.settings().calVoltage, 0x20);
  EXPECT_EQ(type4.camera.settings().calVoltage2, 0x40);

  Bench type5(5);
  type5.send({0x64, 0x03, 11, 12, 13});
  type5.send({0x65, 0x03, 21, 22, 23});
  // 0x64 sets the first three phases and 0x65 the other three; six different values show any
  // mix-up.
  const kvsim::CameraSettings phases = type5.camera.settings();
  EXPECT_EQ((Bytes{phases.shp, phases.shd, phases.dout, phases.rg, phases.h1, phases.h3}),
            (Bytes{11, 12, 13, 21, 22, 23}));
  const auto timing = type5.send({0x23, 0x01, 0x00});
  ASSERT_TRUE(timing);
  // Bytes 13 and 14 of the timing reply carry SHP and SHD, so they must follow the 0x64 command.
  EXPECT_EQ((*timing)[13], 11);
  EXPECT_EQ((*timing)[14], 12);
  for (const Bench* bench : {&type1, &type4, &type5}) EXPECT_TRUE(bench->camera.violations().empty());
}

}  // namespace
