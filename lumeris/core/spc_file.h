// Galactic SPC files: the export of the current measurement (the standard's
// new, least-significant-byte-first format: 21 subfiles of 32-bit floats
// over one evenly spaced X axis, then a log block carrying our parameter
// and colour blocks and the user comments), and a reader that checks every
// offset and size against the file before it reads, for the tests and for
// the dump tool.
#pragma once

#include "colour_results.h"
#include "kv_ole_date.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

// ---- Layout: the standard's header (SPCHDR), subheader (SUBHDR) and log
// header (LOGSTC), and our two blocks in the log's binary area.

inline constexpr std::size_t SpcHeaderSize = 512;
inline constexpr std::size_t SpcSubHeaderSize = 32;
inline constexpr std::size_t SpcLogHeaderSize = 64;
inline constexpr std::size_t SpcParameterBlockSize = 208;
inline constexpr std::size_t SpcColourBlockSize = 768;
inline constexpr std::uint32_t SpcSubfileCount = 21;
inline constexpr std::uint8_t SpcVersionByte = 0x4B; // new format, LSB first
inline constexpr std::uint8_t SpcFloatExponent = 0x80;
inline constexpr std::uint8_t SpcMultiFlag = 0x04;   // TMULTI
inline constexpr std::uint8_t SpcXValuesFlag = 0x80; // TXVALS
inline constexpr std::uint8_t SpcXYXYFlag = 0x40;    // TXYXYS
inline constexpr std::uint8_t Spc16BitFlag = 0x01;   // TSPREC
// Written into the memo after the module and serial numbers.
inline constexpr std::array<int, 3> SpcFileVersion{2, 3, 0};

// The subnois unit code of each subfile (the same order as the spectrum
// data file's columns after the pixel number).
inline constexpr std::array<float, SpcSubfileCount> SpcSubfileUnits{3,  13, 13, 13, 13, 13, 13, 13, 13, 13, 11,
                                                                    11, 11, 13, 13, 2,  2,  2,  12, 12, 12};

// A value that does not fit its SPC field, or a file that the reader finds
// damaged or cannot read.
class SpcError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// fdate: minute in bits 0-5, hour 6-10, day 11-15, month 16-19, year 20-31.
std::uint32_t DateTimeToSpcDate(const kv::CivilDateTime &Time);
// Nothing when the fields do not make a valid date and time.
std::optional<kv::CivilDateTime> SpcDateToDateTime(std::uint32_t Packed);

// ---- The writer.

using SpcBytes = std::vector<std::byte>;

SpcBytes BuildSpcHeader(const TSpectrometer &S, const kv::CivilDateTime &Time);
SpcBytes BuildSpcSubHeader(std::uint32_t Subfile);
// LogBins: the parameter block, and the colour block when present;
// TextSize: the comment text's bytes.
SpcBytes BuildSpcLogHeader(std::uint32_t LogBins, std::uint32_t TextSize);
SpcBytes BuildSpcParameterBlock(const TSpectrometer &S);
// Throws SpcError naming the value when a scaled colour value is infinite
// or does not fit its int32 field. A value that could not be computed (NaN)
// is stored as SpcNotAvailable.
SpcBytes BuildSpcColourBlock(const TSpectrometer &S, const TColourResults &Colour);
inline constexpr std::int32_t SpcNotAvailable = std::numeric_limits<std::int32_t>::min();

// The whole file; the colour block, of Colour's values, only when S.CIEFlag
// is set. Throws SpcError (a colour value), std::out_of_range (an array
// shorter than the pixel count).
SpcBytes BuildSpcFile(const TSpectrometer &S, const TColourResults &Colour,
                      const std::optional<std::vector<std::string>> &Comments, const kv::CivilDateTime &Time);

// Writes BuildSpcFile's bytes (at the local time now, with the colour
// values computed afresh from the arrays written and SavedComments) whole
// or not at all.
void SaveSPC(const std::filesystem::path &FileName, const TSpectrometer &S,
             const std::optional<std::vector<std::string>> &Comments);

// The export dialog's filter: the SPC family of extensions.
extern const std::string_view SpcDialogFilter;

// ---- The reader.

struct SpcHeader {
    std::uint8_t ftflgs = 0, fversn = 0, fexper = 0;
    std::int8_t fexp = 0;
    std::uint32_t fnpts = 0;
    double ffirst = 0, flast = 0;
    std::uint32_t fnsub = 0;
    std::uint8_t fxtype = 0, fytype = 0, fztype = 0, fpost = 0;
    std::uint32_t fdate = 0;
    std::string fres, fsource; // up to the first NUL
    std::uint16_t fpeakpt = 0;
    std::array<float, 8> fspare{};
    std::string fcmnt, fcatxt;
    std::uint32_t flogoff = 0, fmods = 0;
    std::uint8_t fprocs = 0, flevel = 0;
    std::uint16_t fsampin = 0;
    float ffactor = 0;
    std::string fmethod;
    float fzinc = 0;
    std::uint32_t fwplanes = 0;
    float fwinc = 0;
    std::uint8_t fwtype = 0;
    std::string freserv;
};

struct SpcSubfile {
    std::uint8_t subflgs = 0;
    std::int8_t subexp = 0;
    std::uint16_t subindx = 0;
    float subtime = 0, subnext = 0, subnois = 0;
    std::uint32_t subnpts = 0, subscan = 0;
    float subwlevel = 0;
    std::array<std::uint8_t, 4> subresv{};
    std::vector<double> Y;  // fnpts values
    std::size_t Offset = 0; // of the subheader in the file
};

struct SpcLog {
    std::uint32_t logsizd = 0, logsizm = 0, logtxto = 0, logbins = 0, logdsks = 0;
    SpcBytes Binary;  // logbins bytes after the log header
    std::string Text; // the text area, when logtxto is set
};

struct SpcFile {
    SpcHeader Header;
    std::vector<float> X; // only with TXVALS
    std::vector<SpcSubfile> Subfiles;
    std::optional<SpcLog> Log; // when flogoff is set
};

// Reads a new-format (0x4B) file with float or 32-bit integer Y values, one
// X axis for all subfiles. Every size comes from the file and is checked
// against its length before anything is read or allocated; a file that
// does not hold what its header says, or a layout this reader does not
// know, throws SpcError saying what is wrong.
SpcFile ReadSpc(std::span<const std::byte> Bytes);
SpcFile ReadSpcFile(const std::filesystem::path &FileName); // also kv::IoError

// Our parameter block, read back from a log's binary area.
struct SpcParameterBlock {
    std::uint8_t workMode = 0, AutoDarkFlag = 0, ETCFlag = 0, RRCFlag = 0;
    std::int32_t ExpTime = 0, AvgFrameCnt = 0;
    std::array<double, 4> WavCalCoeffA{}, WavCalCoeffB{};
    std::int32_t CIEInfo = 0;
};

// Our colour block, read back; the scaled values as stored.
struct SpcColourBlock {
    std::uint8_t CIEStandardObserver = 0;
    std::int32_t DrkSubX = 0, drkSuby = 0, drkSubU = 0, drkSubV = 0;
    std::int32_t CIEStandardLightSrc = 0;
    std::int32_t TvRx = 0, TvRy = 0, TvRu = 0, TvRv = 0, TvRL = 0, TvRa = 0, TvRb = 0;
    std::int32_t StdIllux = 0, StdIlluy = 0;
    double TvRStartWav = 0, TvREndWav = 0;
    std::int32_t AbsIntenX = 0, AbsIntenY = 0, AbsIntenU = 0, AbsIntenV = 0;
    std::int32_t CCT = 0, CRIa = 0;
    std::array<std::int32_t, 14> CRIs{};
    double Irradiance = 0, Illuminance = 0;
    std::int32_t Purity = 0;
    double DominantWav = 0, AbsStartWav = 0, AbsEndWav = 0, MonoStartWav = 0, MonoEndWav = 0;
    double PeakWav = 0, FWHMWav = 0, CenterWav = 0, CentroidWav = 0;
};

// Nothing when the binary area is too short for the block (or, for the
// colour block, when CIEInfo says there is none).
std::optional<SpcParameterBlock> ReadSpcParameterBlock(const SpcLog &Log);
std::optional<SpcColourBlock> ReadSpcColourBlock(const SpcLog &Log);

// Writes the parts of an SPC file as "name<TAB>value" text files into
// Folder (created when missing): spcHdr.txt, sub0.txt ... (one per
// subfile), and with a log logstc.txt, compara.txt, CIESect.txt (when the
// colour block is there) and cmnt.txt (when there is text). Notice gets
// the messages for the user (a date that is not valid). Throws SpcError
// and kv::IoError.
void DumpSPC(const std::filesystem::path &FileName, const std::filesystem::path &Folder,
             const std::function<void(std::string_view)> &Notice);

} // namespace lumeris
