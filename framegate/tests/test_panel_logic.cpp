// The factory panel's logic without a camera: firmware files and their
// bounds, the Ethernet address list and the access code, and what the panel
// shows per camera type.
#include <gtest/gtest.h>
#include <net/if_arp.h>

#include <numeric>
#include <string>
#include <vector>

#include "ethernet_addresses.h"
#include "firmware_file.h"
#include "kv_test_folders.h"
#include "panel_layout.h"
#include "panel_texts.h"

namespace {

using namespace framegate::panel;
using Bytes = std::vector<std::uint8_t>;

// A ".bin" file: 4096 skipped bytes, then an image of `imageLength` bytes
// with the magic and version 7.8.9.
Bytes binFile(std::size_t imageLength) {
  Bytes file(kBinSkippedBytes + imageLength, 0x00);
  std::iota(file.begin() + kBinSkippedBytes, file.end(), std::uint8_t{0});
  const auto image = file.begin() + kBinSkippedBytes;
  if (imageLength >= 18) image[14] = 0x87, image[15] = 0xA5, image[16] = 0x5A, image[17] = 0x0F;
  if (imageLength >= 25) image[22] = 7, image[23] = 8, image[24] = 9;
  return file;
}

TEST(FirmwareFile, ATypeOneImageGetsItsLengthAndCrcAndShowsItsVersion) {
  const Bytes file = binFile(100);
  const FirmwareFile parsed = parseFirmware(FirmwareKind::Bootloader, file);
  ASSERT_TRUE(parsed.accepted()) << parsed.message;
  EXPECT_EQ(parsed.version, "7.8.9");
  ASSERT_EQ(parsed.image.size(), 100u);
  EXPECT_EQ(parsed.image[8], 0x00);
  EXPECT_EQ(parsed.image[9], 92);  // length - 8
  // CRC-16/CCITT-FALSE over bytes 8..99, as a reference computes it.
  unsigned crc = 0xFFFF;
  for (std::size_t i = 8; i < 100; ++i) {
    crc ^= unsigned{parsed.image[i]} << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1) & 0xFFFF;
  }
  EXPECT_EQ(parsed.image[6] << 8 | parsed.image[7], static_cast<int>(crc));
  EXPECT_TRUE(std::equal(parsed.image.begin() + 10, parsed.image.end(), file.begin() + kBinSkippedBytes + 10));
}

TEST(FirmwareFile, FilesThatWouldNotFitOrAreNotImagesAreRefused) {
  Bytes wrongMagic = binFile(100);
  wrongMagic[kBinSkippedBytes + 15] ^= 0xFF;
  const struct {
    const char* what;
    FirmwareKind kind;
    Bytes file;
    std::string_view message;
  } cases[] = {
      {"bin with a wrong magic", FirmwareKind::Bootloader, wrongMagic, texts::kInvalidFileFormat},
      {"bin shorter than its skipped part", FirmwareKind::Bootloader, Bytes(4095, 0), texts::kInvalidFileFormat},
      {"bin without an image", FirmwareKind::Bootloader, Bytes(4096, 0), texts::kInvalidFileFormat},
      {"bin image without its version", FirmwareKind::Bootloader, binFile(24), texts::kInvalidFileFormat},
      {"bin image that would wrap onto the bootloader", FirmwareKind::Bootloader, binFile(0xF001),
       texts::kFileTooLarge},
      {"empty bin", FirmwareKind::Bootloader, Bytes{}, texts::kInvalidFileFormat},
      {"empty ldr", FirmwareKind::Eeprom, Bytes{}, texts::kInvalidFileFormat},
      {"ldr that would wrap to address 0", FirmwareKind::Eeprom, Bytes(0xBF81, 1), texts::kFileTooLarge},
  };
  for (const auto& c : cases) {
    const FirmwareFile parsed = parseFirmware(c.kind, c.file);
    EXPECT_EQ(parsed.verdict, FirmwareFile::Verdict::Refused) << c.what;
    EXPECT_EQ(parsed.message, c.message) << c.what;
    EXPECT_TRUE(parsed.image.empty()) << c.what;
  }
  // The largest images that fit.
  EXPECT_TRUE(parseFirmware(FirmwareKind::Bootloader, binFile(0xF000)).accepted());
  EXPECT_TRUE(parseFirmware(FirmwareKind::Bootloader, binFile(25)).accepted());
  EXPECT_TRUE(parseFirmware(FirmwareKind::Eeprom, Bytes(0xBF80, 1)).accepted());
  EXPECT_TRUE(parseFirmware(FirmwareKind::Eeprom, Bytes(1, 1)).accepted());
}

TEST(FirmwareFile, ReadingStopsPastTheLargestFileAndAMissingFileCannotBeOpened) {
  kv::test::TempFolder folder;
  const Bytes huge(10'000'000, 0x11);
  kv::test::write_bytes(folder / "huge.ldr", std::string_view(reinterpret_cast<const char*>(huge.data()), huge.size()));
  const FirmwareFile tooLarge = readFirmwareFile(FirmwareKind::Eeprom, folder / "huge.ldr");
  EXPECT_EQ(tooLarge.message, texts::kFileTooLarge);
  EXPECT_EQ(readFirmwareFile(FirmwareKind::Eeprom, folder / "missing.ldr").verdict, FirmwareFile::Verdict::CannotOpen);
  EXPECT_EQ(readFirmwareFile(FirmwareKind::Eeprom, folder.path()).verdict, FirmwareFile::Verdict::CannotOpen);
  const Bytes bin = binFile(64);
  kv::test::write_bytes(folder / "fw.bin", std::string_view(reinterpret_cast<const char*>(bin.data()), bin.size()));
  EXPECT_EQ(readFirmwareFile(FirmwareKind::Bootloader, folder / "fw.bin").version, "7.8.9");
}

NetInterface net(std::string name, unsigned index, unsigned short type, Bytes address, bool physical,
                 bool wireless = false) {
  return {std::move(name), index, type, std::move(address), wireless, physical};
}

TEST(EthernetAddresses, WiredAdaptersFirstThenVirtualOnesEachInIndexOrder) {
  const std::vector<NetInterface> interfaces{
      net("lo", 1, ARPHRD_LOOPBACK, Bytes(6, 0), false),
      net("docker0", 2, ARPHRD_ETHER, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x01}, false),
      net("wlan0", 3, ARPHRD_ETHER, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, true, true),
      net("eth0", 4, ARPHRD_ETHER, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, true),
      net("tun0", 5, ARPHRD_NONE, {}, false),
  };
  EXPECT_EQ(GetEthernetAddresses(interfaces), (std::vector<std::string>{"001a2b3c4d5e", "0242ac110001"}));
  EXPECT_TRUE(GetEthernetAddresses({}).empty());
}

TEST(AccessCode, TheCrc32OfTheFirstAddressInDecimalUnlocks) {
  // CRC-32 (IEEE 802.3) of 00 1A 2B 3C 4D 5E is 0x08D457F0.
  const auto code = ComputeFactoryAccessCode({"001a2b3c4d5e", "0242ac110001"});
  ASSERT_EQ(code, 148133872u);
  EXPECT_TRUE(accessGranted("148133872", code));
  EXPECT_TRUE(accessGranted("service 148133872 please", code));
  EXPECT_FALSE(accessGranted("14813387", code));
  EXPECT_FALSE(accessGranted("", code));
  EXPECT_FALSE(accessGranted(nullptr, code));
  // No Ethernet adapter: locked whatever the text.
  EXPECT_EQ(ComputeFactoryAccessCode({}), std::nullopt);
  EXPECT_FALSE(accessGranted("148133872", std::nullopt));
}

TEST(PanelLayout, TheFileAndTheResetFollowTheCameraType) {
  const PanelLayout type1 = panelLayout(1, false, false);
  EXPECT_EQ(type1.fileName, "*.bin");
  EXPECT_FALSE(type1.cameraResetChecked);
  EXPECT_FALSE(type1.visible("FlashWritingGroupBox"));
  EXPECT_TRUE(panelLayout(1, false, true).visible("FlashWritingGroupBox"));
  const PanelLayout type3 = panelLayout(3, true, false);
  EXPECT_EQ(type3.fileName, "*.ldr");
  EXPECT_EQ(type3.fileFilter, "LDR files (*.ldr)");
  EXPECT_TRUE(type3.cameraResetChecked);
  EXPECT_EQ(type3.calibrationUpDownMax, 128);
  EXPECT_EQ(panelLayout(4, true, false).calibrationUpDownMax, 256);
  // Shown again for another camera, the panel starts from its design.
  EXPECT_TRUE(panelLayout(1, true, false).visible("F060BLVerEdit"));
}

}  // namespace
