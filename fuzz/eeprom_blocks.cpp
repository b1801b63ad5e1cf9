// The calibration blocks of a device's EEPROM, read from arbitrary device
// bytes. The input's last bytes pick the block, the pixel count, whether
// the image keeps its own length (otherwise it is repeated to the block's
// size, as a short input cannot fill 29 kB), whether its magic number and
// CRC are mended (to reach the values behind them), and a page whose read
// fails. A record read as valid passes its check, builds into a block, and
// that block reads back as the record and builds into itself again.
#include "calibration_equality.h"
#include "fuzz_support.h"

#include "kv_crc16.h"
#include "eeprom_blocks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using kv::fuzz::Require;
using namespace quellan;

constexpr std::array<const EepromBlockLayout *, 4> Layouts{&WavelengthBlock, &EtcBlock, &RrcBlock,
                                                           &AicBlock};
// The 3648-pixel models, and counts a fuzzer can fill.
constexpr std::array<std::int32_t, 6> PixelCounts{3648, 4, 1, 0, 3649, -1};
constexpr BlockDate Date{18, 12, 17};

// The block's pages from Image; the read of page FailingPage fails.
class ImageEeprom : public EepromPageAccess {
  public:
    ImageEeprom(const EepromBlockLayout &Layout, std::span<const std::uint8_t> Image,
                std::optional<std::uint32_t> FailingPage)
        : Layout_(Layout), Image_(Image), FailingPage_(FailingPage) {}

    bool ReadPage(std::uint32_t Address, std::span<std::uint8_t, EepromPageSize> Page) override {
        const std::uint32_t page = (Address - Layout_.Address) / EepromPageSize;
        Require(Address % EepromPageSize == 0 && page < Layout_.Pages, "reads stay in the block");
        if (page == FailingPage_) return false;
        std::copy_n(Image_.begin() + page * EepromPageSize, EepromPageSize, Page.begin());
        return true;
    }
    bool WritePage(std::uint32_t, std::span<const std::uint8_t, EepromPageSize>) override {
        Require(false, "loading a block writes nothing");
        return false;
    }

  private:
    const EepromBlockLayout &Layout_;
    std::span<const std::uint8_t> Image_;
    std::optional<std::uint32_t> FailingPage_;
};

std::string Problem(const TWavCalibPara &R, std::int32_t) { return WavelengthProblem(R); }
std::string Problem(const TETCCalibPara &R, std::int32_t) { return EtcParametersProblem(R); }
std::string Problem(const kv::TRRCCalib &R, std::int32_t P) { return RrcProblem(R, P); }
std::string Problem(const kv::TAICCalib &R, std::int32_t P) { return AicProblem(R, P); }

// What a valid record read from the device promises.
template <class Record, class Parse, class Build>
void RoundTrip(const Record &Read, std::int32_t Pixels, Parse &&ParseImage, Build &&BuildImage) {
    if (!Read.Valid) return;
    Require(Problem(Read, Pixels).empty(), "a record read as valid passes its check");
    const BlockImage built = BuildImage(Read);
    std::vector<std::string> problems;
    const Record back = ParseImage(built, problems);
    Require(back.Valid && kv::fuzz::SameRecord(back, Read, 1e-14),
            "a built block reads back as its record");
    Require(BuildImage(back) == built, "a block read back builds into itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const EepromBlockLayout &layout = *Layouts[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
    const std::int32_t pixels =
        PixelCounts[input.ConsumeIntegralInRange<std::size_t>(0, PixelCounts.size() - 1)];
    const bool ownLength = input.ConsumeBool();
    const bool mend = input.ConsumeBool();
    const auto failing = input.ConsumeIntegral<std::uint16_t>();
    const std::optional<std::uint32_t> failingPage =
        failing < layout.Pages ? std::optional<std::uint32_t>(failing) : std::nullopt;
    BlockImage image = input.ConsumeRemainingBytes<std::uint8_t>();

    if (!ownLength) {
        const std::size_t given = image.size();
        image.resize(layout.Size(), 0xFF); // erased EEPROM
        for (std::size_t i = given; given > 0 && i < image.size(); ++i) image[i] = image[i - given];
    }
    if (mend && image.size() == layout.Size()) {
        image[layout.MagicOffset] = static_cast<std::uint8_t>(layout.Magic & 0xFF);
        image[layout.MagicOffset + 1] = static_cast<std::uint8_t>(layout.Magic >> 8);
        const std::uint16_t crc =
            kv::Crc16CcittFalse(std::span<const std::uint8_t>(image).first(image.size() - 2));
        image[image.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
        image[image.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    // Loads go through the pages, which need the block's length.
    const bool paged = image.size() == layout.Size();
    ImageEeprom eeprom(layout, image, failingPage);

    std::vector<std::string> problems;
    if (&layout == &WavelengthBlock) {
        RoundTrip(paged ? LoadWavelengthBlock(eeprom, problems)
                        : ParseWavelengthBlock(image, problems),
                  pixels, ParseWavelengthBlock,
                  [](const TWavCalibPara &R) { return BuildWavelengthBlock(R, Date); });
    } else if (&layout == &EtcBlock) {
        RoundTrip(paged ? LoadEtcBlock(eeprom, problems) : ParseEtcBlock(image, problems), pixels,
                  ParseEtcBlock, [](const TETCCalibPara &R) { return BuildEtcBlock(R, Date); });
    } else if (&layout == &RrcBlock) {
        RoundTrip(
            paged ? LoadRrcBlock(eeprom, pixels, problems) : ParseRrcBlock(image, pixels, problems),
            pixels, [&](const BlockImage &I, auto &P) { return ParseRrcBlock(I, pixels, P); },
            [&](const kv::TRRCCalib &R) { return BuildRrcBlock(R, pixels, Date); });
    } else {
        RoundTrip(
            paged ? LoadAicBlock(eeprom, pixels, problems) : ParseAicBlock(image, pixels, problems),
            pixels, [&](const BlockImage &I, auto &P) { return ParseAicBlock(I, pixels, P); },
            [&](const kv::TAICCalib &R) { return BuildAicBlock(R, pixels, Date); });
    }
    return 0;
}
