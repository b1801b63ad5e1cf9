// The factory panel's firmware files: parseFirmware on arbitrary bytes as a
// bootloader image (".bin") or an EEPROM image (".ldr"), as the input's last
// byte picks, and readFirmwareFile on the same bytes as a file. An image
// accepted fits where it is sent; a ".bin" image has its length and CRC
// written in and its version taken from its bytes; reading the file gives
// what the bytes give.
#include "fuzz_support.h"

#include "firmware_file.h"

#include "kv_crc16.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using kv::fuzz::Require;
using namespace framegate::panel;

unsigned Be16(const std::vector<std::uint8_t> &Image, std::size_t At) {
    return static_cast<unsigned>(Image[At]) << 8 | Image[At + 1];
}

void CheckAccepted(FirmwareKind Kind, std::span<const std::uint8_t> File, const FirmwareFile &F) {
    const std::vector<std::uint8_t> &image = F.image;
    if (Kind == FirmwareKind::Eeprom) {
        Require(!image.empty() && image.size() <= kLargestEepromImage,
                "an EEPROM image fits the EEPROM");
        Require(std::equal(image.begin(), image.end(), File.begin(), File.end()),
                "an EEPROM image is sent as it is");
        return;
    }
    Require(image.size() >= kSmallestFlashImage && image.size() <= kLargestFlashImage,
            "a flash image fits the flash");
    Require(File.size() == kBinSkippedBytes + image.size(),
            "a flash image is the file after the skipped bytes");
    Require(Be16(image, 8) == image.size() - 8, "the length is written in");
    Require(Be16(image, 6) == kv::Crc16CcittFalse(std::span(image).subspan(8)),
            "the CRC is written in");
    Require(F.version == std::to_string(image[22]) + "." + std::to_string(image[23]) + "." +
                             std::to_string(image[24]),
            "the version comes from the image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const FirmwareKind kind = (input.ConsumeIntegral<std::uint8_t>() & 1)
                                  ? FirmwareKind::Eeprom
                                  : FirmwareKind::Bootloader;
    const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

    const FirmwareFile parsed = parseFirmware(kind, bytes);
    Require(parsed.verdict != FirmwareFile::Verdict::CannotOpen,
            "bytes in hand are never unopened");
    Require(parsed.accepted() == parsed.message.empty(), "a refusal, and only a refusal, says why");
    if (parsed.accepted()) CheckAccepted(kind, bytes, parsed);

    const auto file = kv::fuzz::WriteScratchFile(kind == FirmwareKind::Eeprom ? "fw.ldr" : "fw.bin",
                                                 std::string(bytes.begin(), bytes.end()));
    const FirmwareFile read = readFirmwareFile(kind, file);
    Require(read.verdict == parsed.verdict && read.message == parsed.message &&
                read.image == parsed.image && read.version == parsed.version,
            "reading the file gives what its bytes give");
    return 0;
}
