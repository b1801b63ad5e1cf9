/*
 * Lays out a spectrometer's data as the bytes of an SPC file and parses such files back into
 * structs. A built file is the header, the subfiles with their values, then a log holding a
 * parameter block, an optional colour block and the comment text. The field tables serve both
 * builders and readers, so moving an offset changes both sides at once. SaveSPC builds the image
 * in memory and then writes it; ReadSpcFile loads the bytes for ReadSpc, whose log
 * ReadSpcParameterBlock and ReadSpcColourBlock decode further on request.
 */
#include "spc_file.h"

#include "le_bytes.h"
#include "spectrometer.h"
#include "spectrum_file.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <cmath>
#include <limits>

namespace lumeris {
namespace {

// ---- SPCHDR.
namespace hdr {
// Each entry is an offset from the start of the header and a size in bytes. A field may hold
// several values: fspare has 32 bytes for floats of 4, which are reached by index.
constexpr ByteField ftflgs{0, 1}, fversn{1, 1}, fexper{2, 1}, fexp{3, 1}, fnpts{4, 4}, ffirst{8, 8}, flast{16, 8},
    fnsub{24, 4}, fxtype{28, 1}, fytype{29, 1}, fztype{30, 1}, fpost{31, 1}, fdate{32, 4}, fres{36, 9}, fsource{45, 9},
    fpeakpt{54, 2}, fspare{56, 32}, fcmnt{88, 130}, fcatxt{218, 30}, flogoff{248, 4}, fmods{252, 4}, fprocs{256, 1},
    flevel{257, 1}, fsampin{258, 2}, ffactor{260, 4}, fmethod{264, 48}, fzinc{312, 4}, fwplanes{316, 4}, fwinc{320, 4},
    fwtype{324, 1}, freserv{325, 187};
// Stops the build when a field is resized without moving its neighbours; the last one ends at 325
// + 187 = 512. The pairs inside the runs ftflgs to fexp, fxtype to fpost and fprocs to fsampin are
// not listed, so check those by hand.
static_assert(Adjacent(fexp, fnpts) && Adjacent(fnpts, ffirst) && Adjacent(ffirst, flast) && Adjacent(flast, fnsub) &&
              Adjacent(fnsub, fxtype) && Adjacent(fpost, fdate) && Adjacent(fdate, fres) && Adjacent(fres, fsource) &&
              Adjacent(fsource, fpeakpt) && Adjacent(fpeakpt, fspare) && Adjacent(fspare, fcmnt) &&
              Adjacent(fcmnt, fcatxt) && Adjacent(fcatxt, flogoff) && Adjacent(flogoff, fmods) &&
              Adjacent(fmods, fprocs) && Adjacent(fsampin, ffactor) && Adjacent(ffactor, fmethod) &&
              Adjacent(fmethod, fzinc) && Adjacent(fzinc, fwplanes) && Adjacent(fwplanes, fwinc) &&
              Adjacent(fwinc, fwtype) && Adjacent(fwtype, freserv) && End(freserv) == SpcHeaderSize);
// Inside fcmnt: module number, serial number, version stamp, NUL.
constexpr ByteField cmntModule{88, 16}, cmntSerial{104, 16}, cmntVersion{120, 6};
// The stamp ends at 120 + 6 = 126 and fcmnt at 218; the strict comparison keeps room for the
// closing NUL.
static_assert(Adjacent(cmntModule, cmntSerial) && Adjacent(cmntSerial, cmntVersion) && End(cmntVersion) < End(fcmnt));
} // namespace hdr

// ---- SUBHDR.
namespace sub {
// Offsets count from the start of the subfile's own header; ReadSubHeader adds the position in the
// file.
constexpr ByteField subflgs{0, 1}, subexp{1, 1}, subindx{2, 2}, subtime{4, 4}, subnext{8, 4}, subnois{12, 4},
    subnpts{16, 4}, subscan{20, 4}, subwlevel{24, 4}, subresv{28, 4};
static_assert(Adjacent(subindx, subtime) && Adjacent(subnois, subnpts) && Adjacent(subwlevel, subresv) &&
              End(subresv) == SpcSubHeaderSize);
} // namespace sub

// ---- LOGSTC.
namespace logh {
// Offsets count from the start of the log, as do the values of logsizd and logtxto.
constexpr ByteField logsizd{0, 4}, logsizm{4, 4}, logtxto{8, 4}, logbins{12, 4}, logdsks{16, 4}, logspar{20, 44};
static_assert(Adjacent(logdsks, logspar) && End(logspar) == SpcLogHeaderSize);
} // namespace logh

// ---- Our parameter block.
namespace par {
// Bytes 4 to 7 and 80 to 203 have no name here. The two coefficient fields hold four doubles each.
constexpr ByteField workMode{0, 1}, AutoDarkFlag{1, 1}, ETCFlag{2, 1}, RRCFlag{3, 1}, ExpTime{8, 4}, AvgFrameCnt{12, 4},
    WavCalCoeffA{16, 32}, WavCalCoeffB{48, 32}, CIEInfo{204, 4};
static_assert(Adjacent(ExpTime, AvgFrameCnt) && Adjacent(AvgFrameCnt, WavCalCoeffA) &&
              Adjacent(WavCalCoeffA, WavCalCoeffB) && End(CIEInfo) == SpcParameterBlockSize);
} // namespace par

// ---- Our colour block.
namespace col {
// Related values share one field and are told apart by index: DrkSub holds four 32-bit integers,
// TvRWav two doubles, CRIs 56 / 4 = 14 integers. The builder and ReadSpcColourBlock must use the
// same index for the same value.
constexpr ByteField CIEStandardObserver{0, 1}, DrkSub{8, 16}, CIEStandardLightSrc{24, 4}, TvRxyuv{28, 16}, TvRL{44, 4},
    TvRab{48, 8}, StdIllu{56, 8}, TvRWav{64, 16}, AbsInten{80, 16}, CCT{96, 4}, CRIa{100, 4}, CRIs{104, 56},
    Irradiance{160, 8}, Illuminance{168, 8}, Purity{292, 4}, DominantWav{296, 8}, AbsWav{304, 16}, MonoWav{320, 16},
    Mono{336, 32};
// Mono ends at 336 + 32 = 368, and 400 bytes without named fields complete the block. The gaps
// after CIEStandardObserver and Illuminance are why those pairs are not listed.
static_assert(Adjacent(DrkSub, CIEStandardLightSrc) && Adjacent(CIEStandardLightSrc, TvRxyuv) &&
              Adjacent(TvRxyuv, TvRL) && Adjacent(TvRL, TvRab) && Adjacent(TvRab, StdIllu) &&
              Adjacent(StdIllu, TvRWav) && Adjacent(TvRWav, AbsInten) && Adjacent(AbsInten, CCT) &&
              Adjacent(CCT, CRIa) && Adjacent(CRIa, CRIs) && Adjacent(CRIs, Irradiance) &&
              Adjacent(Irradiance, Illuminance) && Adjacent(Purity, DominantWav) && Adjacent(DominantWav, AbsWav) &&
              Adjacent(AbsWav, MonoWav) && Adjacent(MonoWav, Mono) && End(Mono) + 400 == SpcColourBlockSize);
} // namespace col

// A 64-bit value as the nearest float; beyond the float range an infinity.
float ToFloat(double Value) {
    constexpr double max = std::numeric_limits<float>::max();
    // Casting a finite double beyond the float range is undefined in C++, so such values are
    // settled here. NaN and infinities go straight to the cast, which keeps them.
    if (std::isfinite(Value) && std::fabs(Value) > max) {
        // Still nearest: values up to half an ulp above the maximum round down.
        const double limit = max + std::ldexp(1.0, 127 - 24);
        if (std::fabs(Value) >= limit) return std::copysign(std::numeric_limits<float>::infinity(), Value);
        return static_cast<float>(std::copysign(max, Value));
    }
    return static_cast<float>(Value);
}

// Value * Scale as the nearest int32 (ties to even), SpcNotAvailable for
// NaN, or SpcError.
std::int32_t Scaled(std::string_view Name, double Value, double Scale) {
    // Must come first: NaN means the value was not computed, while an infinity is refused below.
    if (std::isnan(Value)) return SpcNotAvailable;
    // For example 50.25 with scale 10 gives 502.5, a tie, and is stored as 502.
    const double v = std::nearbyint(Value * Scale);
    // Checked as a double, because casting an out-of-range value to an integer is undefined. The
    // marker itself is refused too, so a real value cannot read back as missing.
    if (!std::isfinite(v) || v <= SpcNotAvailable || v > std::numeric_limits<std::int32_t>::max()) {
        throw SpcError("The colour value " + std::string(Name) + " (" + kv::FormatGeneral15(Value) +
                       ") does not fit its field of the SPC file");
    }
    return static_cast<std::int32_t>(v);
}

// Cuts or fills to exactly 16 characters: a 4-character number gets 12 blanks, a 20-character one
// loses its last 4.
std::string Padded16(std::string_view Text) {
    std::string out(Text.substr(0, 16));
    out.resize(16, ' ');
    return out;
}

// Two characters per version part: 3 becomes 03, 12 stays, and a longer part keeps its first two
// digits. Three parts fill the 6 bytes of cmntVersion.
std::string VersionStamp() {
    std::string out;
    for (int part : SpcFileVersion) {
        std::string t = std::to_string(part);
        if (t.size() == 1) t.insert(t.begin(), '0');
        out += t.substr(0, 2);
    }
    return out;
}

// Ends each line with CR LF, the last one included. No comments and an empty list both give an
// empty text, which BuildSpcLogHeader records as offset 0.
std::string CommentText(const std::optional<std::vector<std::string>> &Comments) {
    std::string text;
    if (Comments) {
        for (const std::string &line : *Comments) {
            text += line;
            text += kv::CrLf;
        }
    }
    return text;
}

// Callers do their sums in 64 bits and narrow them here; a sum made in 32 bits would wrap before
// the test could see it.
std::uint32_t Checked32(std::uint64_t Value, std::string_view What) {
    if (Value > std::numeric_limits<std::uint32_t>::max()) {
        throw SpcError(std::string(What) + " is too large for an SPC file");
    }
    return static_cast<std::uint32_t>(Value);
}

// Where the log starts: the header, then for each subfile its own header and 4 bytes per pixel.
// With 2048 pixels a subfile takes 32 + 8192 = 8224 bytes. BuildSpcFile must append its blocks to
// match.
std::uint32_t LogOffset(std::int32_t PixelCount) {
    return Checked32(SpcHeaderSize + std::uint64_t{SpcSubfileCount} *
                                         (SpcSubHeaderSize + 4 * static_cast<std::uint64_t>(PixelCount)),
                     "The pixel count");
}

bool IsLeapYear(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// M must be 1 to 12, as it indexes the table; the caller checks it beforehand.
int DaysInMonth(int Y, int M) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeapYear(Y) ? 29 : days[M - 1];
}

} // namespace

// Label and pattern alternate between the bars, so entries are added or removed in pairs.
const std::string_view SpcDialogFilter =
    "Spectrum file(*.spc)|*.SPC|Chromatogram(*.cgm)|*.CGM|Gas Chromaogram(*.gc)|*.GC|Liquid "
    "Chromatogram(*.lc)|*.LC|HPLC Chromatogram(*.hc)|*.HC|Infrared (FT-IR) Spectrum(*.fir)|*.FIR|Near "
    "Infrared (NIR) Spectrum(*.ir)|*.IR|Visible Spectrum(*.vis)|*.VIS|Ultraviolet Spectrum(*.uv)|*.UV|X-Ray "
    "Spectrum(*.xry)|*.XRY|Mass Spectrum(*.ms)|*.MS|Nuclear Magnetic Resonance spectrum(*.nmr)|*.NMR|Raman "
    "Spectrum(*.rmn)|*.RMN|Fluorescence Spectrum(*.efl)|*.EFL|Atomic Spectrum(*.aas)|*.AAS|Diode Array "
    "Spectrum(*.das)|*.DAS|Other data type(*.otr)|*.OTR";

// Packs from the low bits up: minute 6 bits, hour 5, day 5, month 4, year 12. 2024-03-15 14:30
// gives 30 + 14 * 64 + 15 * 2048 + 3 * 65536 + 2024 * 1048576 = 2122546078. Seconds are dropped,
// and the masks keep an oversized part from spilling into the next.
std::uint32_t DateTimeToSpcDate(const kv::CivilDateTime &Time) {
    return static_cast<std::uint32_t>(Time.Minute & 0x3F) | static_cast<std::uint32_t>(Time.Hour & 0x1F) << 6 |
           static_cast<std::uint32_t>(Time.Day & 0x1F) << 11 | static_cast<std::uint32_t>(Time.Month & 0x0F) << 16 |
           static_cast<std::uint32_t>(Time.Year & 0xFFF) << 20;
}

std::optional<kv::CivilDateTime> SpcDateToDateTime(std::uint32_t Packed) {
    kv::CivilDateTime t;
    t.Minute = static_cast<int>(Packed & 0x3F);
    t.Hour = static_cast<int>((Packed >> 6) & 0x1F);
    t.Day = static_cast<int>((Packed >> 11) & 0x1F);
    t.Month = static_cast<int>((Packed >> 16) & 0x0F);
    t.Year = static_cast<int>(Packed >> 20);
    t.Second = 0;
    t.Millisecond = 0;
    // The order matters: the month is tested before DaysInMonth uses it as an index, and the chain
    // stops at the first failure. The day limit knows leap years, so 29 February passes for 2024
    // and fails for 2023.
    if (t.Year < 100 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month) ||
        t.Hour > 23 || t.Minute > 59) {
        return std::nullopt;
    }
    return t;
}

SpcBytes BuildSpcHeader(const TSpectrometer &S, const kv::CivilDateTime &Time) {
    using namespace hdr;
    ByteBuilder b(SpcHeaderSize);
    b.Put(ftflgs, SpcMultiFlag);
    b.Put(fversn, SpcVersionByte);
    b.Put(fexp, SpcFloatExponent);
    b.Put(fnpts, static_cast<std::uint32_t>(S.PixelCount));
    b.Put(ffirst, 0.0);
    // The X axis is the pixel index, so 2048 pixels run from 0 to 2047.
    b.Put(flast, static_cast<double>(S.PixelCount) - 1);
    b.Put(fnsub, SpcSubfileCount);
    b.Put(fxtype, std::uint8_t{22});
    b.Put(fdate, DateTimeToSpcDate(Time));
    // The length is given because a view made from the bare literal would stop before the NUL; 8
    // letters and the NUL fill the 9 bytes of fsource.
    b.PutText(fsource, std::string_view("KVLYNSPC\0", 9));
    // Blank padding keeps the serial number at its fixed offset and leaves no NUL between the
    // parts of the comment.
    b.PutText(cmntModule, Padded16(S.ModuleNo));
    b.PutText(cmntSerial, Padded16(S.SerialNo));
    b.PutText(cmntVersion, VersionStamp());
    // Refuses a pixel count whose log would start beyond 32 bits.
    b.Put(flogoff, LogOffset(S.PixelCount));
    return std::move(b).Bytes();
}

SpcBytes BuildSpcSubHeader(std::uint32_t Subfile) {
    using namespace sub;
    // Tested before Subfile indexes SpcSubfileUnits below.
    if (Subfile >= SpcSubfileCount) throw std::out_of_range("SPC subfile index out of range");
    ByteBuilder b(SpcSubHeaderSize);
    b.Put(subexp, SpcFloatExponent);
    b.Put(subindx, static_cast<std::uint16_t>(Subfile));
    // This field carries the subfile's entry from SpcSubfileUnits.
    b.Put(subnois, SpcSubfileUnits[Subfile]);
    return std::move(b).Bytes();
}

// Describes a log made of this header, LogBins bytes of blocks and TextSize bytes of text. With
// 208 and 100 bytes, logsizd is 64 + 208 + 100 = 372, logsizm 4096 and logtxto 272.
SpcBytes BuildSpcLogHeader(std::uint32_t LogBins, std::uint32_t TextSize) {
    using namespace logh;
    const std::uint32_t sizd = Checked32(std::uint64_t{SpcLogHeaderSize} + LogBins + TextSize, "The comment text");
    ByteBuilder b(SpcLogHeaderSize);
    b.Put(logsizd, sizd);
    // A whole page more when logsizd is already a multiple of the page.
    b.Put(logsizm, Checked32((std::uint64_t{sizd} / 4096 + 1) * 4096, "The comment text"));
    // Readers take offset 0 as no text, so an empty comment must not get the position where it
    // would have started.
    b.Put(logtxto, TextSize > 0 ? static_cast<std::uint32_t>(SpcLogHeaderSize + LogBins) : 0u);
    b.Put(logbins, LogBins);
    return std::move(b).Bytes();
}

SpcBytes BuildSpcParameterBlock(const TSpectrometer &S) {
    using namespace par;
    ByteBuilder b(SpcParameterBlockSize);
    b.Put(workMode, std::uint8_t{S.WorkMode != 0});
    // The flags describe the first series, the same one whose colours SaveSPC stores.
    const TFrameState frame = S.StateOfSeries(0);
    b.Put(AutoDarkFlag, std::uint8_t{frame.AutoDark});
    b.Put(ETCFlag, std::uint8_t{frame.ETCStatus});
    b.Put(ExpTime, S.Exposure);
    b.Put(AvgFrameCnt, S.AverageCount);
    for (std::size_t i = 0; i < 4; ++i) {
        b.PutAt(WavCalCoeffA, i, S.WavCalPara.A[i]);
        b.PutAt(WavCalCoeffB, i, S.WavCalPara.B[i]);
    }
    // Announces the colour block that BuildSpcFile appends under the same CIEFlag;
    // ReadSpcColourBlock ignores the block when this is 0.
    b.Put(CIEInfo, S.CIEFlag ? static_cast<std::int32_t>(SpcColourBlockSize) : 0);
    return std::move(b).Bytes();
}

SpcBytes BuildSpcColourBlock(const TSpectrometer &S, const TColourResults &C) {
    using namespace col;
    ByteBuilder b(SpcColourBlockSize);
    // Writes the listed values one after another as scaled 32-bit integers, so the order of a list
    // is the order in the file. The names serve only the message of a value that does not fit.
    const auto put4 = [&](ByteField F, std::initializer_list<std::pair<std::string_view, double>> Values,
                          double Scale) {
        std::size_t i = 0;
        for (const auto &[name, v] : Values) b.PutAt(F, i++, Scaled(name, v, Scale));
    };
    b.Put(CIEStandardObserver, static_cast<std::uint8_t>(S.StandardObserver == 0 ? 31 : 64));
    put4(DrkSub,
         {{"DarkSubX", C.DarkSubX}, {"DarkSubY", C.DarkSubY}, {"DarkSubU", C.DarkSubU}, {"DarkSubV", C.DarkSubV}},
         10000);
    b.Put(CIEStandardLightSrc, S.TvRLightSource);
    put4(TvRxyuv, {{"TvRX", C.TvRX}, {"TvRY", C.TvRY}, {"TvRU", C.TvRU}, {"TvRV", C.TvRV}}, 10000);
    b.Put(TvRL, Scaled("TvRL", C.TvRL, 10));
    put4(TvRab, {{"TvRA", C.TvRA}, {"TvRB", C.TvRB}}, 1000);
    put4(StdIllu, {{"SourceX", C.SourceX}, {"SourceY", C.SourceY}}, 10000);
    // The wavelength ranges come from the spectrometer's settings and not from the computed
    // results.
    b.PutAt(TvRWav, 0, S.TvRRangeStart);
    b.PutAt(TvRWav, 1, S.TvRRangeEnd);
    put4(AbsInten,
         {{"AbsIrradX", C.AbsIrradX},
          {"AbsIrradY", C.AbsIrradY},
          {"AbsIrradU", C.AbsIrradU},
          {"AbsIrradV", C.AbsIrradV}},
         10000);
    b.Put(CCT, Scaled("CCT", C.CCT, 1));
    b.Put(CRIa, Scaled("Ra", C.Ra, 10));
    // The field has room for 14 values, so Ri must not hold more.
    for (std::size_t n = 0; n < C.Ri.size(); ++n) {
        b.PutAt(CRIs, n, Scaled("R" + std::to_string(n + 1), C.Ri[n], 10));
    }
    // Doubles go in as they are, without scale, range check or marker for a missing value.
    b.Put(Irradiance, C.Irradiance);
    b.Put(Illuminance, C.Illuminance);
    b.Put(Purity, Scaled("Purity", C.Purity, 1000));
    b.Put(DominantWav, C.DominantWavelength);
    b.PutAt(AbsWav, 0, S.AbsRangeStart);
    b.PutAt(AbsWav, 1, S.AbsRangeEnd);
    b.PutAt(MonoWav, 0, S.QuasiRangeStart);
    b.PutAt(MonoWav, 1, S.QuasiRangeEnd);
    std::size_t i = 0;
    for (double v : {C.PeakWavelength, C.FWHM, C.CenterWavelength, C.CentroidWavelength}) b.PutAt(Mono, i++, v);
    return std::move(b).Bytes();
}

// Builds the complete image in memory. The blocks must be appended in the order that the header's
// flogoff and the log header's offsets assume.
SpcBytes BuildSpcFile(const TSpectrometer &S, const TColourResults &Colour,
                      const std::optional<std::vector<std::string>> &Comments, const kv::CivilDateTime &Time) {
    const auto n = static_cast<std::size_t>(S.PixelCount > 0 ? S.PixelCount : 0);
    const auto arrays = SpectrumFileArrays(S);
    const std::string text = CommentText(Comments);
    // 208 bytes, or 208 + 768 = 976 with the colour block.
    const std::uint32_t bins = static_cast<std::uint32_t>(SpcParameterBlockSize + (S.CIEFlag ? SpcColourBlockSize : 0));

    // Everything that can refuse runs before any byte is laid out.
    const SpcBytes colour = S.CIEFlag ? BuildSpcColourBlock(S, Colour) : SpcBytes{};
    const SpcBytes header = BuildSpcHeader(S, Time);
    const SpcBytes logHeader = BuildSpcLogHeader(bins, Checked32(text.size(), "The comment text"));

    SpcBytes out;
    // The exact final size, so the appends need no reallocation.
    out.reserve(LogOffset(S.PixelCount) + SpcLogHeaderSize + bins + text.size());
    const auto append = [&](const SpcBytes &Block) { out.insert(out.end(), Block.begin(), Block.end()); };
    append(header);
    for (std::uint32_t s = 0; s < SpcSubfileCount; ++s) {
        const kv::T1DRealArray &source = *arrays[s];
        // Keeps the loop below inside the array. A longer array is accepted and only its first n
        // values are stored.
        if (source.size() < n) throw std::out_of_range("An SPC subfile's array is shorter than the pixel count");
        append(BuildSpcSubHeader(s));
        ByteBuilder values(4 * n);
        for (std::size_t i = 0; i < n; ++i) values.Put(ByteField{4 * i, 4}, ToFloat(source[i]));
        append(values.Bytes());
    }
    // This must land exactly on the offset stored in flogoff.
    append(logHeader);
    append(BuildSpcParameterBlock(S));
    // Empty without CIEFlag, so it then adds nothing.
    append(colour);
    const auto *t = reinterpret_cast<const std::byte *>(text.data());
    // The text has no terminator; its length follows from logsizd minus logtxto.
    out.insert(out.end(), t, t + text.size());
    return out;
}

void SaveSPC(const std::filesystem::path &FileName, const TSpectrometer &S,
             const std::optional<std::vector<std::string>> &Comments) {
    // The image is finished before the file is touched, so data that cannot be stored leaves an
    // existing file as it was.
    const SpcBytes bytes = BuildSpcFile(S, S.ColourOfSeries0(), SavedComments(S, Comments), kv::LocalNow());
    kv::WriteFileAtomically(FileName, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

// ---- Reader.

namespace {

using Reader = ByteReader<SpcError>;

// Copies the raw fields without judging them; ReadSpc checks the size before and the version and
// flags after.
SpcHeader ReadHeader(const Reader &r) {
    using namespace hdr;
    SpcHeader h;
    h.ftflgs = r.Get<std::uint8_t>(ftflgs);
    h.fversn = r.Get<std::uint8_t>(fversn);
    h.fexper = r.Get<std::uint8_t>(fexper);
    h.fexp = r.Get<std::int8_t>(fexp);
    h.fnpts = r.Get<std::uint32_t>(fnpts);
    h.ffirst = r.Get<double>(ffirst);
    h.flast = r.Get<double>(flast);
    h.fnsub = r.Get<std::uint32_t>(fnsub);
    h.fxtype = r.Get<std::uint8_t>(fxtype);
    h.fytype = r.Get<std::uint8_t>(fytype);
    h.fztype = r.Get<std::uint8_t>(fztype);
    h.fpost = r.Get<std::uint8_t>(fpost);
    h.fdate = r.Get<std::uint32_t>(fdate);
    h.fres = r.Text(fres);
    h.fsource = r.Text(fsource);
    h.fpeakpt = r.Get<std::uint16_t>(fpeakpt);
    for (std::size_t i = 0; i < h.fspare.size(); ++i) h.fspare[i] = r.GetAt<float>(fspare, i);
    // Module number, serial number and version stamp arrive here together as one text.
    h.fcmnt = r.Text(fcmnt);
    h.fcatxt = r.Text(fcatxt);
    h.flogoff = r.Get<std::uint32_t>(flogoff);
    h.fmods = r.Get<std::uint32_t>(fmods);
    h.fprocs = r.Get<std::uint8_t>(fprocs);
    h.flevel = r.Get<std::uint8_t>(flevel);
    h.fsampin = r.Get<std::uint16_t>(fsampin);
    h.ffactor = r.Get<float>(ffactor);
    h.fmethod = r.Text(fmethod);
    h.fzinc = r.Get<float>(fzinc);
    h.fwplanes = r.Get<std::uint32_t>(fwplanes);
    h.fwinc = r.Get<float>(fwinc);
    h.fwtype = r.Get<std::uint8_t>(fwtype);
    h.freserv = r.Text(freserv);
    return h;
}

void ReadSubHeader(const Reader &r, std::size_t At, SpcSubfile &s) {
    using namespace sub;
    // Moves a field of the table from the subfile's start to its place in the file.
    const auto f = [At](ByteField F) { return ByteField{At + F.Offset, F.Size}; };
    s.Offset = At;
    s.subflgs = r.Get<std::uint8_t>(f(subflgs));
    s.subexp = r.Get<std::int8_t>(f(subexp));
    s.subindx = r.Get<std::uint16_t>(f(subindx));
    s.subtime = r.Get<float>(f(subtime));
    s.subnext = r.Get<float>(f(subnext));
    s.subnois = r.Get<float>(f(subnois));
    s.subnpts = r.Get<std::uint32_t>(f(subnpts));
    s.subscan = r.Get<std::uint32_t>(f(subscan));
    s.subwlevel = r.Get<float>(f(subwlevel));
    for (std::size_t i = 0; i < 4; ++i) s.subresv[i] = r.GetAt<std::uint8_t>(f(subresv), i);
}

// Each size from the file is checked against its surroundings before a slice uses it: the block
// against the file, the binary area and the text offset against the block.
SpcLog ReadLog(const Reader &r, std::uint32_t At) {
    using namespace logh;
    const auto f = [At](ByteField F) { return ByteField{At + F.Offset, F.Size}; };
    SpcLog log;
    log.logsizd = r.Get<std::uint32_t>(f(logsizd));
    log.logsizm = r.Get<std::uint32_t>(f(logsizm));
    log.logtxto = r.Get<std::uint32_t>(f(logtxto));
    log.logbins = r.Get<std::uint32_t>(f(logbins));
    log.logdsks = r.Get<std::uint32_t>(f(logdsks));
    // Added in 64 bits, since two large 32-bit values could wrap and pass the test.
    const std::uint64_t end = std::uint64_t{At} + log.logsizd;
    if (log.logsizd < SpcLogHeaderSize || end > r.Size()) {
        throw SpcError("The log block's size (logsizd " + std::to_string(log.logsizd) + ") does not fit the file");
    }
    if (std::uint64_t{SpcLogHeaderSize} + log.logbins > log.logsizd) {
        throw SpcError("The log's binary area (logbins " + std::to_string(log.logbins) + ") does not fit its block");
    }
    const auto bin = r.Slice({At + SpcLogHeaderSize, log.logbins});
    // Copied, because the bytes behind the reader belong to the caller and may be gone once
    // ReadSpcFile returns.
    log.Binary.assign(bin.begin(), bin.end());
    if (log.logtxto != 0) {
        // An offset equal to logsizd is allowed and gives an empty text.
        if (log.logtxto < SpcLogHeaderSize || log.logtxto > log.logsizd) {
            throw SpcError("The log's text offset (logtxto " + std::to_string(log.logtxto) +
                           ") lies outside its block");
        }
        // The text runs to the end of the block: offset 272 in a block of 372 bytes gives 100
        // bytes.
        const auto text = r.Slice({std::size_t{At} + log.logtxto, log.logsizd - log.logtxto});
        log.Text.assign(reinterpret_cast<const char *>(text.data()), text.size());
    }
    return log;
}

} // namespace

SpcFile ReadSpc(std::span<const std::byte> Bytes) {
    const Reader r(Bytes, "The SPC file");
    if (Bytes.size() < SpcHeaderSize) {
        throw SpcError("The file is shorter than an SPC header (" + std::to_string(Bytes.size()) + " bytes)");
    }
    SpcFile file;
    SpcHeader &h = file.Header;
    h = ReadHeader(r);
    if (h.fversn != SpcVersionByte) {
        throw SpcError("Only the new SPC format (version byte 0x4B) can be read; this file has " +
                       std::to_string(h.fversn));
    }
    if (h.ftflgs & (SpcXYXYFlag | Spc16BitFlag)) {
        throw SpcError("Subfiles with X values of their own or 16-bit data cannot be read");
    }
    const std::uint64_t points = h.fnpts;
    // The count in fnsub is used only with the multi flag; without it there is one subfile.
    const std::uint64_t subfiles = (h.ftflgs & SpcMultiFlag) ? h.fnsub : 1;
    std::uint64_t at = SpcHeaderSize;
    // One float per point, shared by the subfiles and stored between the header and the first of
    // them.
    if (h.ftflgs & SpcXValuesFlag) {
        if (at + 4 * points > Bytes.size()) throw SpcError("The X values run past the end of the file");
        file.X.resize(static_cast<std::size_t>(points));
        for (std::size_t i = 0; i < file.X.size(); ++i) file.X[i] = r.Get<float>({at + 4 * i, 4});
        at += 4 * points;
    }
    // Checked whole before anything is allocated for them.
    const std::uint64_t perSubfile = SpcSubHeaderSize + 4 * points;
    // Divides where a product could overflow: two 32-bit counts and 4 bytes per point can exceed
    // 64 bits. The divisor is at least the subheader's size, so never zero, and at has already
    // been checked against the file's size.
    if (subfiles > (Bytes.size() - at) / perSubfile) {
        throw SpcError("The file holds fewer bytes than " + std::to_string(subfiles) + " subfiles of " +
                       std::to_string(points) + " points need");
    }
    file.Subfiles.resize(static_cast<std::size_t>(subfiles));
    for (SpcSubfile &s : file.Subfiles) {
        ReadSubHeader(r, static_cast<std::size_t>(at), s);
        at += SpcSubHeaderSize;
        // The header's exponent alone decides between floats and integers; subexp only scales the
        // integers.
        const bool floats = h.fexp == static_cast<std::int8_t>(SpcFloatExponent);
        const int exponent = (h.ftflgs & SpcMultiFlag) ? s.subexp : h.fexp;
        s.Y.resize(static_cast<std::size_t>(points));
        for (std::size_t i = 0; i < s.Y.size(); ++i) {
            const ByteField v{static_cast<std::size_t>(at) + 4 * i, 4};
            // An integer stands for itself times 2^(exponent - 32): a stored 2^30 with exponent 4
            // gives 2^2 = 4.
            s.Y[i] = floats ? r.Get<float>(v) : std::ldexp(r.Get<std::int32_t>(v), exponent - 32);
        }
        at += 4 * points;
    }
    // Offset 0 means there is no log, and file.Log stays empty.
    if (h.flogoff != 0) file.Log = ReadLog(r, h.flogoff);
    return file;
}

SpcFile ReadSpcFile(const std::filesystem::path &FileName) {
    // Must outlive the ReadSpc call, whose reader works directly on these bytes.
    const std::string bytes = kv::ReadFileBytes(FileName);
    return ReadSpc(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// The length of the binary area is the one criterion; the contents are returned as found.
std::optional<SpcParameterBlock> ReadSpcParameterBlock(const SpcLog &Log) {
    using namespace par;
    if (Log.Binary.size() < SpcParameterBlockSize) return std::nullopt;
    const Reader r(Log.Binary, "The parameter block");
    SpcParameterBlock p;
    p.workMode = r.Get<std::uint8_t>(workMode);
    p.AutoDarkFlag = r.Get<std::uint8_t>(AutoDarkFlag);
    p.ETCFlag = r.Get<std::uint8_t>(ETCFlag);
    p.RRCFlag = r.Get<std::uint8_t>(RRCFlag);
    p.ExpTime = r.Get<std::int32_t>(ExpTime);
    p.AvgFrameCnt = r.Get<std::int32_t>(AvgFrameCnt);
    for (std::size_t i = 0; i < 4; ++i) {
        p.WavCalCoeffA[i] = r.GetAt<double>(WavCalCoeffA, i);
        p.WavCalCoeffB[i] = r.GetAt<double>(WavCalCoeffB, i);
    }
    p.CIEInfo = r.Get<std::int32_t>(CIEInfo);
    return p;
}

// Returns the stored integers unscaled, with the marker for missing values still in them; the
// caller divides by the builder's scale.
std::optional<SpcColourBlock> ReadSpcColourBlock(const SpcLog &Log) {
    using namespace col;
    const auto params = ReadSpcParameterBlock(Log);
    // Both blocks together need 208 + 768 = 976 bytes of binary area.
    if (!params || params->CIEInfo == 0 || Log.Binary.size() < SpcParameterBlockSize + SpcColourBlockSize) {
        return std::nullopt;
    }
    // Cut to the block, so that the table's offsets count from its first byte.
    const Reader r(std::span(Log.Binary).subspan(SpcParameterBlockSize, SpcColourBlockSize), "The colour block");
    SpcColourBlock c;
    c.CIEStandardObserver = r.Get<std::uint8_t>(CIEStandardObserver);
    // From here on each index must match the value's place in the builder's lists.
    c.DrkSubX = r.GetAt<std::int32_t>(DrkSub, 0);
    c.drkSuby = r.GetAt<std::int32_t>(DrkSub, 1);
    c.drkSubU = r.GetAt<std::int32_t>(DrkSub, 2);
    c.drkSubV = r.GetAt<std::int32_t>(DrkSub, 3);
    c.CIEStandardLightSrc = r.Get<std::int32_t>(CIEStandardLightSrc);
    c.TvRx = r.GetAt<std::int32_t>(TvRxyuv, 0);
    c.TvRy = r.GetAt<std::int32_t>(TvRxyuv, 1);
    c.TvRu = r.GetAt<std::int32_t>(TvRxyuv, 2);
    c.TvRv = r.GetAt<std::int32_t>(TvRxyuv, 3);
    c.TvRL = r.Get<std::int32_t>(TvRL);
    c.TvRa = r.GetAt<std::int32_t>(TvRab, 0);
    c.TvRb = r.GetAt<std::int32_t>(TvRab, 1);
    c.StdIllux = r.GetAt<std::int32_t>(StdIllu, 0);
    c.StdIlluy = r.GetAt<std::int32_t>(StdIllu, 1);
    c.TvRStartWav = r.GetAt<double>(TvRWav, 0);
    c.TvREndWav = r.GetAt<double>(TvRWav, 1);
    c.AbsIntenX = r.GetAt<std::int32_t>(AbsInten, 0);
    c.AbsIntenY = r.GetAt<std::int32_t>(AbsInten, 1);
    c.AbsIntenU = r.GetAt<std::int32_t>(AbsInten, 2);
    c.AbsIntenV = r.GetAt<std::int32_t>(AbsInten, 3);
    c.CCT = r.Get<std::int32_t>(CCT);
    c.CRIa = r.Get<std::int32_t>(CRIa);
    for (std::size_t i = 0; i < c.CRIs.size(); ++i) c.CRIs[i] = r.GetAt<std::int32_t>(CRIs, i);
    c.Irradiance = r.Get<double>(Irradiance);
    c.Illuminance = r.Get<double>(Illuminance);
    c.Purity = r.Get<std::int32_t>(Purity);
    c.DominantWav = r.Get<double>(DominantWav);
    c.AbsStartWav = r.GetAt<double>(AbsWav, 0);
    c.AbsEndWav = r.GetAt<double>(AbsWav, 1);
    c.MonoStartWav = r.GetAt<double>(MonoWav, 0);
    c.MonoEndWav = r.GetAt<double>(MonoWav, 1);
    // Same order as the builder's last loop: peak, FWHM, center, centroid.
    c.PeakWav = r.GetAt<double>(Mono, 0);
    c.FWHMWav = r.GetAt<double>(Mono, 1);
    c.CenterWav = r.GetAt<double>(Mono, 2);
    c.CentroidWav = r.GetAt<double>(Mono, 3);
    return c;
}

} // namespace lumeris
