/*
 * Converts calibration records (wavelength, ETC, RRC and AIC) to and from fixed-layout EEPROM
 * blocks. Going out, a Build function checks the record, fills an image in memory and has Finish
 * seal it; WriteEepromBlock then sends the image page by page and compares it with a read-back.
 * Coming in, a Load function fetches the pages and passes them to its Parse function, where a
 * BlockReader verifies the image before values are taken. Building and writing throw
 * EepromBlockError, while loading and parsing append to Problems and return a record not marked
 * valid. Both directions use the same offsets, which must stay in step.
 */
#include "eeprom_blocks.h"

#include "kv_crc16.h"
#include "decimal64.h"
#include "kv_rounding.h"

#include <algorithm>
#include <ctime>

namespace quellan {

namespace {

// Trailer fields, counted from the end of every block.
constexpr std::size_t DateFromEnd = 6;
constexpr std::size_t VersionFromEnd = 3;
// In a block of N bytes the date takes N-6 to N-4, the version N-3 and the CRC N-2 and N-1.
constexpr std::size_t CrcFromEnd = 2;

// ETC block fields after its 20 coefficient slots.
constexpr std::size_t EtcDegreeOffset = 162;
// The slope is a decimal64 slot like the coefficients, so it occupies bytes 164 to 171.
constexpr std::size_t EtcSlopeOffset = 164;
// AIC block: the unit byte just before the date.
constexpr std::size_t AicUnitOffset = 29209;

// RRC coefficients are stored as whole thousandths: 0.987 becomes 987. Digits finer than 0.001 are
// lost.
constexpr double RrcScale = 1000;

// At least four upper-case hexadecimal digits, as addresses and magic
// numbers are usually written.
std::string Hex(std::uint32_t Value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    // Digits come out lowest first, so each is inserted at the front. The loop continues past the
    // last significant digit until four are there: 0x1F gives "0x001F", 0 gives "0x0000", and
    // 0x12345 keeps its five digits.
    do {
        text.insert(text.begin(), Digits[Value & 0xF]);
        Value >>= 4;
    } while (Value != 0 || text.size() < 4);
    return "0x" + text;
}

// Low byte first: the bytes 34 12 read as 0x1234. The decimal64 slots of the same image are stored
// high byte first, so the two kinds of field must not share a reader. Offset + 1 must lie inside
// the image.
std::uint16_t GetU16(std::span<const std::uint8_t> Image, std::size_t Offset) {
    return static_cast<std::uint16_t>(Image[Offset] | Image[Offset + 1] << 8);
}

void PutU16(BlockImage &Image, std::size_t Offset, std::uint16_t Value) {
    Image[Offset] = static_cast<std::uint8_t>(Value & 0xFF);
    Image[Offset + 1] = static_cast<std::uint8_t>(Value >> 8);
}

// The result is a view into Image, not a copy, so encoding into it changes the block directly. All
// eight bytes from Offset must lie inside the image.
Decimal64Bytes SlotAt(BlockImage &Image, std::size_t Offset) {
    return Decimal64Bytes(Image.data() + Offset, Decimal64Size);
}

// Values are checked finite before they are put, so the conversion holds.
void PutReal(BlockImage &Image, std::size_t Offset, double Value) {
    if (!RealToDecimal64(Value, SlotAt(Image, Offset)))
        throw EepromBlockError("The number " + std::to_string(Value) +
                               " cannot be stored as a decimal64");
}

// Every slot in [Offset, Offset + Count * 8) holds the decimal64 of 0.
void PutZeroSlots(BlockImage &Image, std::size_t Offset, std::size_t Count) {
    // A zero slot is not eight zero bytes: the text "0" has biased exponent 398 and encodes as 22
    // 38 followed by six zero bytes, whereas zero bytes alone would read as 0e-398.
    for (std::size_t i = 0; i < Count; ++i) PutReal(Image, Offset + i * Decimal64Size, 0.0);
}

// An empty Problem means the record passed, so a builder can hand over the result of a check
// directly. Anything else throws, which ends the build before an image is returned.
void Refuse(const EepromBlockLayout &Layout, const std::string &Problem) {
    if (!Problem.empty())
        throw EepromBlockError("The " + std::string(Layout.Name) +
                               " block is not built: " + Problem);
}

// The per-pixel blocks hold at most EepromBlockPixels coefficients.
void RefuseOversize(const EepromBlockLayout &Layout, std::size_t Pixels) {
    if (Pixels > EepromBlockPixels)
        Refuse(Layout, "it has room for " + std::to_string(EepromBlockPixels) + " pixels");
}

// Magic, date, version and CRC: what every block ends with.
void Finish(BlockImage &Image, const EepromBlockLayout &Layout, BlockDate Date) {
    // The CRC covers everything before itself, including magic, date and version, so it has to be
    // computed last. A byte changed after this call makes Intact report the block as damaged.
    const std::size_t size = Layout.Size();
    PutU16(Image, Layout.MagicOffset, Layout.Magic);
    Image[size - DateFromEnd] = Date.YearsSince2006;
    Image[size - DateFromEnd + 1] = Date.Month;
    Image[size - DateFromEnd + 2] = Date.Day;
    Image[size - VersionFromEnd] = EepromBlockVersion;
    PutU16(Image, size - CrcFromEnd,
           kv::Crc16CcittFalse(std::span<const std::uint8_t>(Image).first(size - CrcFromEnd)));
}

// Reads values out of an image whose size, magic and CRC were checked;
// the first value that does not convert ends the reading.
class BlockReader {
  public:
    // The reader keeps a view of the image and references to the layout and the problem list, so
    // all three must outlive it.
    BlockReader(std::span<const std::uint8_t> Image, const EepromBlockLayout &Layout,
                std::vector<std::string> &Problems)
        : Image_(Image), Layout_(Layout), Problems_(Problems) {}

    // False, with the reason in Problems, unless the image is an intact
    // block of this layout.
    bool Intact() const {
        const std::size_t size = Layout_.Size();
        // The size comes first because the reads below use fixed offsets and would leave a shorter
        // image.
        if (Image_.size() != size)
            return Fail("holds " + std::to_string(Image_.size()) + " bytes, " +
                        std::to_string(size) + " expected");
        // The magic number is compared before the CRC so that a place where no such block was ever
        // written is reported as missing rather than damaged.
        const std::uint16_t magic = GetU16(Image_, Layout_.MagicOffset);
        if (magic != Layout_.Magic)
            return Fail("is missing (magic number " + Hex(magic) + ", " + Hex(Layout_.Magic) +
                        " expected)");
        const std::uint16_t stored = GetU16(Image_, size - CrcFromEnd);
        const std::uint16_t computed = kv::Crc16CcittFalse(Image_.first(size - CrcFromEnd));
        if (stored != computed)
            return Fail("is damaged (stored CRC " + Hex(stored) + ", computed " + Hex(computed) +
                        ")");
        // Another version is only noted, and the result stays true. An entry in Problems therefore
        // does not by itself mean that the record is invalid; callers must look at its Valid flag.
        if (const std::uint8_t version = Image_[size - VersionFromEnd];
            version != EepromBlockVersion)
            Problems_.push_back(What() + " has version " + std::to_string(version) + " (" +
                                std::to_string(EepromBlockVersion) + " expected); read anyway");
        return true;
    }

    // A failed conversion leaves Value as it was and adds one message with the offset in decimal.
    bool Real(std::size_t Offset, double &Value) const {
        if (Decimal64ToReal(ConstDecimal64Bytes(Image_.data() + Offset, Decimal64Size), Value))
            return true;
        return Fail("holds a value at offset " + std::to_string(Offset) +
                    " that is not a finite number");
    }

    // The result is false in every case, so that a caller can report and give up in a single
    // return statement.
    bool Fail(const std::string &Why) const {
        Problems_.push_back(What() + " " + Why);
        return false;
    }

    // Keeps Valid only when the record passes its check.
    template <class Flag> void Check(Flag &Valid, const std::string &Problem) const {
        // Flag is a template parameter because some records set Valid to 1 and others to true;
        // Flag{} clears either kind. The record's other fields keep the refused values.
        if (Valid && !Problem.empty()) {
            Fail("is refused: " + Problem);
            Valid = Flag{};
        }
    }

  private:
    std::string What() const { return "The EEPROM's " + std::string(Layout_.Name) + " block"; }

    std::span<const std::uint8_t> Image_;
    const EepromBlockLayout &Layout_;
    std::vector<std::string> &Problems_;
};

// Must pass before Coefs is resized and read, since PixelCount sets how many slots are visited.
// Zero passes here, and the record's own check then decides about it.
bool PixelsFit(std::int32_t PixelCount, const BlockReader &Reader) {
    if (PixelCount >= 0 && static_cast<std::size_t>(PixelCount) <= EepromBlockPixels) return true;
    return Reader.Fail("has no room for " + std::to_string(PixelCount) + " pixels");
}

} // namespace

// Only device type 0 counts as having these blocks.
bool DeviceCarriesCalibrationBlocks(int DeviceType) { return DeviceType == 0; }

BlockDate TodayBlockDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 (124 and 2) gives year 18 and
    // month 3. One byte for the year reaches from 2006 to 2261.
    return {static_cast<std::uint8_t>(local.tm_year + 1900 - 2006),
            static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday)};
}

BlockImage BuildWavelengthBlock(const TWavCalibPara &Para, BlockDate Date) {
    Refuse(WavelengthBlock, WavelengthProblem(Para));
    BlockImage image(WavelengthBlock.Size(), 0);
    // Slots 0 to 3 hold A and slots 4 to 7 hold B, so A[1] starts at byte 8 and B[1] at byte 40.
    // ParseWavelengthBlock relies on the same order.
    for (std::size_t i = 0; i < 4; ++i) {
        PutReal(image, i * Decimal64Size, Para.A[i]);
        PutReal(image, (4 + i) * Decimal64Size, Para.B[i]);
    }
    Finish(image, WavelengthBlock, Date);
    return image;
}

BlockImage BuildEtcBlock(const TETCCalibPara &Para, BlockDate Date) {
    Refuse(EtcBlock, EtcParametersProblem(Para));
    BlockImage image(EtcBlock.Size(), 0);
    // All slots are zeroed first and the first Degree of them overwritten, so unused ones still
    // hold a readable number. Swapping these two steps would erase the coefficients.
    PutZeroSlots(image, 0, MaxEtcDegree);
    for (std::size_t i = 0; i < Para.Degree; ++i) PutReal(image, i * Decimal64Size, Para.Coefs[i]);
    PutU16(image, EtcDegreeOffset, Para.Degree);
    PutReal(image, EtcSlopeOffset, Para.Slope);
    Finish(image, EtcBlock, Date);
    return image;
}

BlockImage BuildRrcBlock(const kv::TRRCCalib &Para, std::int32_t PixelCount, BlockDate Date) {
    Refuse(RrcBlock, RrcProblem(Para, PixelCount));
    RefuseOversize(RrcBlock, Para.Coefs.size());
    BlockImage image(RrcBlock.Size(), 0);
    for (std::size_t i = 0; i < Para.Coefs.size(); ++i) {
        // Outside the u16 range the stored value would wrap to another one.
        const double scaled = Para.Coefs[i] * RrcScale;
        // The range test precedes rounding so that huge values and NaN, which fails both
        // comparisons, become -1 and are refused below. The limits are one unit wide of the u16
        // range because rounding may still bring a value inside: -0.4 can become 0. A result of
        // 65536 is caught by the next test.
        const std::int64_t value = scaled > -1 && scaled < UINT16_MAX + 1 ? kv::Round(scaled) : -1;
        if (value < 0 || value > UINT16_MAX)
            Refuse(RrcBlock, "coefficient " + std::to_string(i) + " (" +
                                 std::to_string(Para.Coefs[i]) + ") lies outside 0..65.535");
        PutU16(image, 2 * i, static_cast<std::uint16_t>(value));
    }
    Finish(image, RrcBlock, Date);
    return image;
}

BlockImage BuildAicBlock(const kv::TAICCalib &Para, std::int32_t PixelCount, BlockDate Date) {
    Refuse(AicBlock, AicProblem(Para, PixelCount));
    RefuseOversize(AicBlock, Para.Coefs.size());
    BlockImage image(AicBlock.Size(), 0);
    // Slots beyond the record's own coefficients keep this decimal64 zero, so the fill must come
    // before the loop.
    PutZeroSlots(image, 0, EepromBlockPixels);
    for (std::size_t i = 0; i < Para.Coefs.size(); ++i)
        PutReal(image, i * Decimal64Size, Para.Coefs[i]);
    image[AicUnitOffset] = Para.UnitIndex;
    Finish(image, AicBlock, Date);
    return image;
}

TWavCalibPara ParseWavelengthBlock(std::span<const std::uint8_t> Image,
                                   std::vector<std::string> &Problems) {
    TWavCalibPara para{};
    const BlockReader reader(Image, WavelengthBlock, Problems);
    // Every early return hands back a record whose Valid is still unset. After a value fails to
    // convert, the coefficients read before it remain in the record, so Valid must be tested
    // before they are used.
    if (!reader.Intact()) return para;
    for (std::size_t i = 0; i < 4; ++i)
        if (!reader.Real(i * Decimal64Size, para.A[i]) ||
            !reader.Real((4 + i) * Decimal64Size, para.B[i]))
            return para;
    para.Valid = 1;
    reader.Check(para.Valid, WavelengthProblem(para));
    return para;
}

TETCCalibPara ParseEtcBlock(std::span<const std::uint8_t> Image,
                            std::vector<std::string> &Problems) {
    TETCCalibPara para{};
    const BlockReader reader(Image, EtcBlock, Problems);
    if (!reader.Intact()) return para;
    // The record keeps the low byte; more than 20 would overrun the slots.
    const auto degree = static_cast<std::uint8_t>(Image[EtcDegreeOffset]);
    // Tested before the degree is stored or used as a loop limit; a refused block leaves
    // para.Degree at its initial value.
    if (degree > MaxEtcDegree) {
        reader.Fail("has degree " + std::to_string(degree) + ", more than its " +
                    std::to_string(MaxEtcDegree) + " coefficient slots");
        return para;
    }
    para.Degree = degree;
    if (!reader.Real(EtcSlopeOffset, para.Slope)) return para;
    for (std::size_t i = 0; i < degree; ++i)
        if (!reader.Real(i * Decimal64Size, para.Coefs[i])) return para;
    para.Valid = 1;
    reader.Check(para.Valid, EtcParametersProblem(para));
    return para;
}

kv::TRRCCalib ParseRrcBlock(std::span<const std::uint8_t> Image, std::int32_t PixelCount,
                            std::vector<std::string> &Problems) {
    kv::TRRCCalib para;
    const BlockReader reader(Image, RrcBlock, Problems);
    if (!reader.Intact() || !PixelsFit(PixelCount, reader)) return para;
    para.Coefs.resize(static_cast<std::size_t>(PixelCount));
    // Every u16 is a valid number, so no single coefficient can fail here, unlike the decimal64
    // slots of the AIC block. A stored 1250 reads as 1.25. Pixels beyond PixelCount are ignored.
    for (std::size_t i = 0; i < para.Coefs.size(); ++i)
        para.Coefs[i] = GetU16(Image, 2 * i) / RrcScale;
    para.Valid = true;
    reader.Check(para.Valid, RrcProblem(para, PixelCount));
    return para;
}

kv::TAICCalib ParseAicBlock(std::span<const std::uint8_t> Image, std::int32_t PixelCount,
                            std::vector<std::string> &Problems) {
    kv::TAICCalib para;
    const BlockReader reader(Image, AicBlock, Problems);
    if (!reader.Intact() || !PixelsFit(PixelCount, reader)) return para;
    para.UnitIndex = Image[AicUnitOffset];
    para.Coefs.resize(static_cast<std::size_t>(PixelCount));
    // A bad slot ends the reading with Coefs already at full size and Valid false, so the size of
    // Coefs says nothing about success.
    for (std::size_t i = 0; i < para.Coefs.size(); ++i)
        if (!reader.Real(i * Decimal64Size, para.Coefs[i])) return para;
    para.Valid = true;
    reader.Check(para.Valid, AicProblem(para, PixelCount));
    return para;
}

// Fetches raw bytes only; magic, CRC and version are left to the Parse functions. One failed page
// discards the whole image. Layout.Size() must be at least Pages * EepromPageSize, since each page
// is read straight into its place.
std::optional<BlockImage> ReadEepromBlock(EepromPageAccess &Eeprom,
                                          const EepromBlockLayout &Layout) {
    BlockImage image(Layout.Size());
    for (std::uint32_t page = 0; page < Layout.Pages; ++page) {
        const std::span<std::uint8_t, EepromPageSize> bytes(image.data() + page * EepromPageSize,
                                                            EepromPageSize);
        if (!Eeprom.ReadPage(Layout.Address + page * EepromPageSize, bytes)) return std::nullopt;
    }
    return image;
}

void WriteEepromBlock(EepromPageAccess &Eeprom, const EepromBlockLayout &Layout,
                      std::span<const std::uint8_t> Image) {
    const std::string what = "The " + std::string(Layout.Name) + " block";
    // Checked before the first page goes out, so an image of the wrong size changes nothing on the
    // device.
    if (Image.size() != Layout.Size())
        throw EepromBlockError(what + " image holds " + std::to_string(Image.size()) + " bytes, " +
                               std::to_string(Layout.Size()) + " expected");
    for (std::uint32_t page = 0; page < Layout.Pages; ++page) {
        const std::uint32_t address = Layout.Address + page * EepromPageSize;
        // Pages already sent are not restored when a later one is refused, so the device may then
        // hold a mix of new and old pages.
        if (!Eeprom.WritePage(address,
                              Image.subspan(page * EepromPageSize).first<EepromPageSize>()))
            throw EepromBlockError(what + " was not written: the device refused the page at " +
                                   Hex(address));
    }
    // A write that the device does not report as failed may still not have
    // taken; the next start would find a damaged block.
    const std::optional<BlockImage> stored = ReadEepromBlock(Eeprom, Layout);
    if (!stored) throw EepromBlockError(what + " was written but cannot be read back");
    // Both sides have Layout.Size() bytes, by the check at the top and by how ReadEepromBlock
    // sizes its result, so the second range needs no end of its own.
    const auto differs = std::mismatch(Image.begin(), Image.end(), stored->begin()).first;
    if (differs != Image.end())
        throw EepromBlockError(
            what + " does not hold what was written (first difference at " +
            Hex(Layout.Address + static_cast<std::uint32_t>(differs - Image.begin())) + ")");
}

namespace {

// Common path of the four loaders: an unreadable device yields an empty record and one message
// instead of an exception. ParseImage runs before this returns, so the lambdas may capture their
// caller's arguments by reference.
template <class Record, class Parse>
Record LoadBlock(EepromPageAccess &Eeprom, const EepromBlockLayout &Layout,
                 std::vector<std::string> &Problems, Parse ParseImage) {
    const std::optional<BlockImage> image = ReadEepromBlock(Eeprom, Layout);
    if (!image) {
        Problems.push_back("The EEPROM's " + std::string(Layout.Name) +
                           " block cannot be read from the device");
        return Record{};
    }
    return ParseImage(*image);
}

} // namespace

TWavCalibPara LoadWavelengthBlock(EepromPageAccess &Eeprom, std::vector<std::string> &Problems) {
    return LoadBlock<TWavCalibPara>(Eeprom, WavelengthBlock, Problems, [&](const BlockImage &i) {
        return ParseWavelengthBlock(i, Problems);
    });
}

TETCCalibPara LoadEtcBlock(EepromPageAccess &Eeprom, std::vector<std::string> &Problems) {
    return LoadBlock<TETCCalibPara>(Eeprom, EtcBlock, Problems, [&](const BlockImage &i) {
        return ParseEtcBlock(i, Problems);
    });
}

// PixelCount comes from the caller because the block does not record how many of its coefficients
// are in use.
kv::TRRCCalib LoadRrcBlock(EepromPageAccess &Eeprom, std::int32_t PixelCount,
                           std::vector<std::string> &Problems) {
    return LoadBlock<kv::TRRCCalib>(Eeprom, RrcBlock, Problems, [&](const BlockImage &i) {
        return ParseRrcBlock(i, PixelCount, Problems);
    });
}

kv::TAICCalib LoadAicBlock(EepromPageAccess &Eeprom, std::int32_t PixelCount,
                           std::vector<std::string> &Problems) {
    return LoadBlock<kv::TAICCalib>(Eeprom, AicBlock, Problems, [&](const BlockImage &i) {
        return ParseAicBlock(i, PixelCount, Problems);
    });
}

} // namespace quellan
