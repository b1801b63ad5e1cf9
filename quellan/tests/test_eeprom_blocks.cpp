// EEPROM calibration blocks: the byte layout of each block, what a
// damaged or refused block gives, and moving blocks through the page
// interface of an in-memory EEPROM with injected faults.
#include "decimal64.h"
#include "eeprom_blocks.h"
#include "memory_eeprom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quellan {
namespace {

using test::MemoryEeprom;
using Bytes = std::vector<std::uint8_t>;

// Builds block images from known records, compares their bytes at fixed offsets, and parses them
// back. The expected CRC comes from a separate bitwise calculation, so the code under test is not
// checked against itself. Damaged copies are tested with the old CRC and with a fresh one, which
// separates the CRC check from the checks of the content. Parsing reports trouble through the
// Valid field and a list of problems, while building and writing throw EepromBlockError. The last
// tests send the same images through an in-memory EEPROM in pages of 32 bytes.
constexpr BlockDate Date{12, 3, 4}; // 2018-03-04

// The CRC bit by bit, straight from its definition.
std::uint16_t ReferenceCrc(std::span<const std::uint8_t> Data) {
    // CRC-16 with polynomial 0x1021, starting from all ones and with no final inversion. Each byte
    // enters at the top because the register shifts left, highest bit first.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : Data) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Copies the bytes out. Offset plus Size must lie within the image; nothing here checks it.
Bytes Slice(const Bytes &Image, std::size_t Offset, std::size_t Size) {
    return {Image.begin() + static_cast<long>(Offset),
            Image.begin() + static_cast<long>(Offset + Size)};
}

// The low byte comes first: bytes 0x3E 0x00 give 62.
std::uint16_t U16(const Bytes &Image, std::size_t Offset) {
    return static_cast<std::uint16_t>(Image[Offset] | Image[Offset + 1] << 8);
}

// Stores a fresh CRC, as a block damaged before its CRC was computed.
void Reseal(Bytes &Image) {
    // The CRC takes the last two bytes and covers all those before them. The image must have at
    // least two bytes, or the unsigned subtraction wraps.
    const std::size_t n = Image.size() - 2;
    const std::uint16_t crc = ReferenceCrc(std::span<const std::uint8_t>(Image).first(n));
    Image[n] = static_cast<std::uint8_t>(crc & 0xFF);
    Image[n + 1] = static_cast<std::uint8_t>(crc >> 8);
}

// A stored zero is not eight zero bytes. Unused coefficient slots hold this pattern, while
// reserved areas hold plain zeros, and the layout tests tell the two apart.
const Bytes Decimal64Zero{0x22, 0x38, 0, 0, 0, 0, 0, 0};
const Bytes Decimal64NaN{0x7C, 0, 0, 0, 0, 0, 0, 0};

// The two polynomials are inverses of each other: pixel 100 gives 320.5 + 0.5 * 100 = 370.5, and 2
// * 370.5 - 641 gives 100 again.
TWavCalibPara WavelengthPara() { return {1, {320.5, 0.5, 0, 0}, {-641, 2, 0, 0}}; }

TETCCalibPara EtcPara(std::uint8_t Degree) {
    TETCCalibPara para{};
    para.Valid = 1;
    para.Slope = 30;
    para.Degree = Degree;
    // The coefficients are 1.5, 2.5, 3.5 and so on. The second bound lets a test ask for a degree
    // above the maximum without writing past the array.
    for (int i = 0; i < Degree && i < MaxEtcDegree; ++i) para.Coefs[i] = 1.5 + i;
    return para;
}

kv::TAICCalib AicPara(std::size_t Pixels, std::uint8_t Unit) {
    kv::TAICCalib para{true, Unit, {}};
    // Each pixel gets its own value, so a shifted or swapped slot shows. Quarters are exact in
    // binary, which lets the tests compare with equality.
    for (std::size_t i = 0; i < Pixels; ++i) para.Coefs.push_back(0.25 + static_cast<double>(i));
    return para;
}

TEST(WavelengthBlock, LaidOutByteForByte) {
    const Bytes image = BuildWavelengthBlock(WavelengthPara(), Date);
    // Eight values of 8 bytes, 2 bytes of magic number, 24 reserved, 3 of date, 1 of version and 2
    // of CRC make 96. The A coefficients start at 0 and the B coefficients at 32.
    ASSERT_EQ(image.size(), 96u);
    EXPECT_EQ(Slice(image, 0, 8), (Bytes{0x22, 0x34, 0, 0, 0, 0, 0x0D, 0x05}));  // 320.5
    EXPECT_EQ(Slice(image, 16, 8), Decimal64Zero);                               // A2
    EXPECT_EQ(Slice(image, 32, 8), (Bytes{0xA2, 0x38, 0, 0, 0, 0, 0x03, 0x41})); // -641
    EXPECT_EQ(Slice(image, 64, 2), (Bytes{0x66, 0x55}));
    EXPECT_EQ(Slice(image, 66, 24), Bytes(24, 0));
    EXPECT_EQ(Slice(image, 90, 3), (Bytes{12, 3, 4}));
    EXPECT_EQ(image[93], 111);
    EXPECT_EQ(U16(image, 94), ReferenceCrc(Slice(image, 0, 94)));
}

TEST(WavelengthBlock, IntactBlockLoadsValid) {
    std::vector<std::string> problems;
    const TWavCalibPara para =
        ParseWavelengthBlock(BuildWavelengthBlock(WavelengthPara(), Date), problems);
    EXPECT_EQ(para.Valid, 1);
    // Equality is meant: these short decimals must survive the conversion in both directions
    // without any change.
    EXPECT_EQ(para.A[0], 320.5);
    EXPECT_EQ(para.A[1], 0.5);
    EXPECT_EQ(para.B[0], -641);
    EXPECT_EQ(para.B[1], 2);
    EXPECT_TRUE(problems.empty());
}

TEST(WavelengthBlock, DamageMakesTheRecordInvalid) {
    const Bytes good = BuildWavelengthBlock(WavelengthPara(), Date);
    struct Case {
        const char *Name;
        Bytes Image;
    };
    // Cases without Reseal must fail on the CRC or on the size. Those with it have a matching CRC,
    // so only the check of the magic number or of the values can catch them.
    std::vector<Case> cases;
    cases.push_back({"one bit of the stored CRC", good});
    cases.back().Image[95] ^= 0x01;
    cases.push_back({"one bit of a value", good});
    cases.back().Image[7] ^= 0x10;
    cases.push_back({"blank EEPROM", Bytes(96, 0xFF)});
    cases.push_back({"wrong magic number, CRC matching", good});
    cases.back().Image[64] = 0x77;
    Reseal(cases.back().Image);
    cases.push_back({"a NaN value, CRC matching", good});
    // Offset 8 is the second A coefficient, so the check has to look beyond the first value.
    std::copy(Decimal64NaN.begin(), Decimal64NaN.end(), cases.back().Image.begin() + 8);
    Reseal(cases.back().Image);
    // Cut just before the magic number: all the values are there, but the block's end is not.
    cases.push_back({"short image", Slice(good, 0, 64)});
    for (const Case &c : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(ParseWavelengthBlock(c.Image, problems).Valid, 0) << c.Name;
        EXPECT_FALSE(problems.empty()) << c.Name;
    }
}

TEST(WavelengthBlock, OtherVersionIsReadAndNoted) {
    Bytes image = BuildWavelengthBlock(WavelengthPara(), Date);
    image[93] = 112;
    Reseal(image);
    std::vector<std::string> problems;
    EXPECT_EQ(ParseWavelengthBlock(image, problems).Valid, 1);
    // The record is valid and a problem is still listed, so callers must go by Valid and not by an
    // empty list.
    EXPECT_EQ(problems.size(), 1u);
}

TEST(EtcBlock, DegreeThreeFillsThreeSlotsAndZerosTheRest) {
    const Bytes image = BuildEtcBlock(EtcPara(3), Date);
    // Twenty slots of 8 bytes fill 160, then come magic number (2), degree (2), slope (8), 14
    // reserved bytes, date and version (4) and CRC (2), 192 in all.
    ASSERT_EQ(image.size(), 192u);
    EXPECT_EQ(Slice(image, 0, 8), (Bytes{0x22, 0x34, 0, 0, 0, 0, 0, 0x15})); // 1.5
    // Slot 2 is the last one that degree 3 uses. Together with the loop below it pins the boundary
    // between used and empty slots.
    EXPECT_NE(Slice(image, 16, 8), Decimal64Zero);
    for (std::size_t slot = 3; slot < 20; ++slot)
        EXPECT_EQ(Slice(image, slot * 8, 8), Decimal64Zero) << slot;
    EXPECT_EQ(Slice(image, 160, 2), (Bytes{0x99, 0x88}));
    EXPECT_EQ(Slice(image, 162, 2), (Bytes{3, 0}));
    EXPECT_EQ(Slice(image, 164, 8), (Bytes{0x22, 0x38, 0, 0, 0, 0, 0, 0x30})); // 30
    EXPECT_EQ(Slice(image, 172, 14), Bytes(14, 0));
    EXPECT_EQ(Slice(image, 186, 4), (Bytes{12, 3, 4, 111}));
    EXPECT_EQ(U16(image, 190), ReferenceCrc(Slice(image, 0, 190)));

    std::vector<std::string> problems;
    const TETCCalibPara para = ParseEtcBlock(image, problems);
    EXPECT_EQ(para.Valid, 1);
    EXPECT_EQ(para.Degree, 3);
    EXPECT_EQ(para.Slope, 30);
    EXPECT_EQ(para.Coefs[2], 3.5);
    EXPECT_EQ(para.Coefs[3], 0);
}

TEST(EtcBlock, DegreeAboveTwentyIsRefusedNotOverrun) {
    Bytes image = BuildEtcBlock(EtcPara(20), Date);
    // The low byte of the degree. Everything else in the image is valid and the CRC is renewed, so
    // the refusal can only come from the degree; trusting it would read a 21st coefficient from a
    // table of 20.
    image[162] = 21;
    Reseal(image);
    std::vector<std::string> problems;
    EXPECT_EQ(ParseEtcBlock(image, problems).Valid, 0);
    EXPECT_FALSE(problems.empty());
    EXPECT_THROW(BuildEtcBlock(EtcPara(21), Date), EepromBlockError);
}

TEST(RrcBlock, ValuesAreThousandthsRoundedHalfToEven) {
    const kv::TRRCCalib para{true, {0.0625, 0.1875, 65.535, 0}};
    const Bytes image = BuildRrcBlock(para, 4, Date);
    // The table has 3648 slots of 2 bytes, 7296 in all, whatever the model's pixel count. Magic
    // number, 24 reserved bytes, date, version and CRC add 32.
    ASSERT_EQ(image.size(), 7328u);
    // 0.0625 and 0.1875 are exact in binary, so 62.5 and 187.5 are true ties: one goes down to 62
    // and the other up to 188, each to the even neighbour.
    EXPECT_EQ(U16(image, 0), 62);
    EXPECT_EQ(U16(image, 2), 188);
    EXPECT_EQ(U16(image, 4), 65535);
    EXPECT_EQ(Slice(image, 8, 7288), Bytes(7288, 0)); // pixels beyond the record
    EXPECT_EQ(Slice(image, 7296, 2), (Bytes{0xBB, 0xAA}));
    EXPECT_EQ(Slice(image, 7322, 4), (Bytes{12, 3, 4, 111}));
    EXPECT_EQ(U16(image, 7326), ReferenceCrc(Slice(image, 0, 7326)));

    std::vector<std::string> problems;
    const kv::TRRCCalib read = ParseRrcBlock(image, 4, problems);
    EXPECT_TRUE(read.Valid);
    // What comes back is the rounded value, 0.062 for 0.0625, so a round trip is exact only for
    // whole thousandths.
    EXPECT_EQ(read.Coefs, (std::vector<double>{0.062, 0.188, 65.535, 0}));
}

TEST(RrcBlock, ValuesThatWouldWrapAreRefused) {
    // The largest 16-bit word is 65535. 70.0 would need 70000, 65.5355 lies half a step above the
    // limit, and -0.001 would be -1. The valid 1.0 in front shows that later pixels are checked
    // too.
    for (const double coef : {70.0, 65.5355, -0.001, std::numeric_limits<double>::infinity()}) {
        const kv::TRRCCalib para{true, {1.0, coef}};
        EXPECT_THROW(BuildRrcBlock(para, 2, Date), EepromBlockError) << coef;
    }
}

TEST(AicBlock, UnitAndEveryPixelOfA1024PixelModel) {
    const Bytes image = BuildAicBlock(AicPara(1024, 2), 1024, Date);
    // 3648 slots of 8 bytes take 29184 bytes even for a model with 1024 pixels, and the remaining
    // fields add 32.
    ASSERT_EQ(image.size(), 29216u);
    Bytes last(8);
    ASSERT_TRUE(RealToDecimal64(1023.25, Decimal64Bytes(last.data(), 8)));
    // The last pixel in use and the first slot after it are both checked, which would reveal a
    // table one entry too short or too long.
    EXPECT_EQ(Slice(image, 1023 * 8, 8), last);
    EXPECT_EQ(Slice(image, 1024 * 8, 8), Decimal64Zero);
    EXPECT_EQ(Slice(image, 3647 * 8, 8), Decimal64Zero);
    EXPECT_EQ(Slice(image, 29184, 2), (Bytes{0xDD, 0xCC}));
    EXPECT_EQ(Slice(image, 29186, 23), Bytes(23, 0));
    // The unit index sits directly before the date, at offset 29209; the next test damages that
    // byte.
    EXPECT_EQ(Slice(image, 29209, 5), (Bytes{2, 12, 3, 4, 111}));
    EXPECT_EQ(U16(image, 29214), ReferenceCrc(Slice(image, 0, 29214)));

    std::vector<std::string> problems;
    const kv::TAICCalib read = ParseAicBlock(image, 1024, problems);
    EXPECT_TRUE(read.Valid);
    EXPECT_EQ(read.UnitIndex, 2);
    EXPECT_EQ(read.Coefs, AicPara(1024, 2).Coefs);
}

TEST(AicBlock, FullSensorAndBadContent) {
    const Bytes image = BuildAicBlock(AicPara(3648, 0), 3648, Date);
    std::vector<std::string> problems;
    EXPECT_EQ(ParseAicBlock(image, 3648, problems).Coefs.back(), 3647.25);

    Bytes badUnit = image;
    // Units 0, 1 and 2 are accepted in these tests and 3 is the first one refused, on reading as
    // well as on building.
    badUnit[29209] = 3;
    Reseal(badUnit);
    EXPECT_FALSE(ParseAicBlock(badUnit, 3648, problems).Valid);
    EXPECT_FALSE(ParseAicBlock(image, 4096, problems).Valid); // more pixels than slots
    EXPECT_THROW(BuildAicBlock(AicPara(3648, 3), 3648, Date), EepromBlockError);
    // A record with fewer coefficients than the model has pixels is refused, not padded with
    // zeros.
    EXPECT_THROW(BuildAicBlock(AicPara(100, 0), 3648, Date), EepromBlockError);
}

TEST(Builders, RefuseWhatTheRecordCheckRefuses) {
    TWavCalibPara wav = WavelengthPara();
    wav.B[3] = std::nan("");
    EXPECT_THROW(BuildWavelengthBlock(wav, Date), EepromBlockError);
    // Starts again from a good record, so that the cleared Valid flag is the only reason left for
    // the refusal.
    wav = WavelengthPara();
    wav.Valid = 0;
    EXPECT_THROW(BuildWavelengthBlock(wav, Date), EepromBlockError);
    TETCCalibPara etc = EtcPara(2);
    etc.Slope = std::numeric_limits<double>::infinity();
    EXPECT_THROW(BuildEtcBlock(etc, Date), EepromBlockError);
}

TEST(BlockCarriers, OnlyTheTypeThatProtectsTheRange) {
    EXPECT_TRUE(DeviceCarriesCalibrationBlocks(0));
    EXPECT_FALSE(DeviceCarriesCalibrationBlocks(2));
    EXPECT_FALSE(DeviceCarriesCalibrationBlocks(20));
}

TEST(EepromPages, WriteGoesPageByPageAndReadsBack) {
    MemoryEeprom eeprom;
    const Bytes image = BuildWavelengthBlock(WavelengthPara(), Date);
    WriteEepromBlock(eeprom, WavelengthBlock, image);
    EXPECT_EQ(eeprom.Writes, (std::vector<std::uint32_t>{0x4000, 0x4020, 0x4040}));
    // Each page is read back once, so a write also costs a read per page. The 96 bytes take three
    // pages, 0x20 apart.
    EXPECT_EQ(eeprom.Reads, (std::vector<std::uint32_t>{0x4000, 0x4020, 0x4040}));
    EXPECT_EQ(eeprom.Get(0x4000, 96), image);
    EXPECT_EQ(eeprom.Get(0x4060, 32), Bytes(32, 0xFF));
}

TEST(EepromPages, EveryBlockSurvivesTheRoundTrip) {
    MemoryEeprom eeprom;
    const kv::TRRCCalib rrc{true, std::vector<double>(3648, 1.25)};
    // All four blocks are written before the first is loaded, so blocks whose addresses overlap
    // would damage one another and fail here.
    WriteEepromBlock(eeprom, WavelengthBlock, BuildWavelengthBlock(WavelengthPara(), Date));
    WriteEepromBlock(eeprom, EtcBlock, BuildEtcBlock(EtcPara(4), Date));
    WriteEepromBlock(eeprom, RrcBlock, BuildRrcBlock(rrc, 3648, Date));
    WriteEepromBlock(eeprom, AicBlock, BuildAicBlock(AicPara(3648, 1), 3648, Date));
    std::vector<std::string> problems;
    EXPECT_EQ(LoadWavelengthBlock(eeprom, problems).A[0], 320.5);
    EXPECT_EQ(LoadEtcBlock(eeprom, problems).Coefs[3], 4.5);
    EXPECT_EQ(LoadRrcBlock(eeprom, 3648, problems).Coefs, rrc.Coefs);
    const kv::TAICCalib aic = LoadAicBlock(eeprom, 3648, problems);
    EXPECT_TRUE(aic.Valid);
    EXPECT_EQ(aic.UnitIndex, 1);
    EXPECT_TRUE(problems.empty());
    // The AIC block is 29216 bytes long, so an end at 0xD120 puts its start at 0x5F00.
    EXPECT_EQ(eeprom.Get(0xD120, 32), Bytes(32, 0xFF)); // just past the AIC block
}

TEST(EepromPages, BlankEepromHoldsNoCalibration) {
    MemoryEeprom eeprom;
    std::vector<std::string> problems;
    EXPECT_EQ(LoadWavelengthBlock(eeprom, problems).Valid, 0);
    EXPECT_EQ(LoadEtcBlock(eeprom, problems).Valid, 0);
    EXPECT_FALSE(LoadRrcBlock(eeprom, 3648, problems).Valid);
    EXPECT_FALSE(LoadAicBlock(eeprom, 3648, problems).Valid);
    // One problem for each block: a blank one is reported, but only once.
    EXPECT_EQ(problems.size(), 4u);
}

TEST(EepromPages, FailedPageReadInvalidatesTheRecord) {
    MemoryEeprom eeprom;
    WriteEepromBlock(eeprom, AicBlock, BuildAicBlock(AicPara(3648, 0), 3648, Date));
    // Pages count from zero, so this is the 501st, well inside the block.
    eeprom.FailReadAt.insert(AicBlock.Address + 500 * 32);
    // Writing has already logged its own read-backs; they must go before the reads of the load are
    // counted.
    eeprom.Reads.clear();
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadAicBlock(eeprom, 3648, problems).Valid);
    EXPECT_EQ(eeprom.Reads.size(), 501u); // stops at the failing page
    // The read failure is the only entry: the incomplete image adds no CRC complaint of its own.
    EXPECT_EQ(problems.size(), 1u);
}

TEST(EepromPages, RefusedPageWriteIsReportedAndLeavesAHalfWrittenBlock) {
    MemoryEeprom eeprom;
    WriteEepromBlock(eeprom, WavelengthBlock, BuildWavelengthBlock(WavelengthPara(), Date));
    TWavCalibPara changed = WavelengthPara();
    // The changed values lie in the first two pages, A[0] at offset 0 and B[3] at offset 56. The
    // third page holds no values, only the magic number, reserved bytes, date, version and CRC.
    changed.A[0] = 321;
    changed.B[3] = 1e-9;
    eeprom.FailWriteAt.insert(0x4040);
    // The two pages already written are not put back, so after this exception the old calibration
    // is gone as well.
    EXPECT_THROW(WriteEepromBlock(eeprom, WavelengthBlock, BuildWavelengthBlock(changed, Date)),
                 EepromBlockError);
    // New first pages, old last page: the CRC tells.
    std::vector<std::string> problems;
    EXPECT_EQ(LoadWavelengthBlock(eeprom, problems).Valid, 0);
}

TEST(EepromPages, WriteThatDoesNotTakeIsFoundOnReadBack) {
    MemoryEeprom eeprom;
    // This page holds slots 4 to 7, unused at degree 3. A stored zero still differs from the blank
    // 0xFF, so the comparison after writing finds the page unchanged.
    eeprom.DropWriteAt.insert(EtcBlock.Address + 32);
    EXPECT_THROW(WriteEepromBlock(eeprom, EtcBlock, BuildEtcBlock(EtcPara(3), Date)),
                 EepromBlockError);
}

} // namespace
} // namespace quellan
