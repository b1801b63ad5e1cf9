// Reading spectrum data files (.kvd) for the data viewer: every version the
// program has written (1.0 up to 2.3), as a pure function of the file's
// bytes. Nothing in a file is trusted for an allocation: the pixel count is
// checked against a limit and against the bytes that follow it before any
// array is made, and every line is read within the file's bounds.
//
// A file is taken whole or refused: a file that is not a spectrum data file,
// that ends early, holds binary data or a value that is not a number, or
// whose rows do not match its pixel count raises SpectrumFileError naming
// the file and the line. Only the trailer (colour settings and comments) is
// read leniently: a damaged colour block leaves the file without colour
// settings, as the program always did.
#pragma once

#include "kv_datatypes.h"
#include "kv_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

// What a spectrum data file holds; fields named as the writer names them.
struct TSpectrumFileContent {
    kv::TDataFileVersion FileVersion;
    std::string SaveTimeText; // line 2, as written
    std::string ModuleNo;
    std::string SerialNo;
    std::int32_t MinExposureTime = 0;
    std::uint8_t WorkMode = 0;
    std::int32_t PixelCount = 0;
    std::int32_t Exposure = 0;       // microseconds
    TWavCalibPara WavCalPara{};      // Valid: A0 != 1 and A1 != 0
    std::uint8_t IrradianceUnit = 0; // into IrradianceUnitNames
    std::int32_t AverageCount = 0;
    bool AutoDark = false;
    bool ETCStatus = false;

    // PixelCount values each.
    kv::T1DRealArray PixelIndex;
    kv::T1DRealArray Wavelengths;
    std::array<kv::TDisplayData, 3> Series;
    kv::T1DRealArray Ref;
    kv::T1DRealArray Dark;
    // Series 1 and 2 hold a raw value other than 0.
    std::array<bool, 2> OverlayHasData{};

    // The colour settings of the "CIE Parameters" block.
    bool CIEPresent = false;
    std::uint8_t StandardObserver = 0;
    std::int32_t TvRLightSource = 0;
    double TvRRangeStart = 0, TvRRangeEnd = 0;
    double AbsRangeStart = 0, AbsRangeEnd = 0;
    double QuasiRangeStart = 0, QuasiRangeEnd = 0;

    // The lines after "User Comments"; absent when the file has none.
    std::optional<std::vector<std::string>> Comments;

    // Files from version 2.2 on record averaging, dark compensation and ETC.
    bool HasStatusLines() const { return FileVersion.Major >= 2 && FileVersion.Minor >= 2; }
};

// Largest pixel count a file may give: well above every sensor's, far below
// what would hurt to allocate.
inline constexpr std::int32_t MaxSpectrumFilePixels = 65536;
// Largest file read: a file of MaxSpectrumFilePixels rows fits easily.
inline constexpr std::uintmax_t MaxSpectrumFileBytes = 64u << 20;

// A file that cannot be taken. Heading is the message the program shows
// first ("Reading DataHeader Error.", "DataError on Index: 7", or empty);
// Line is the 1-based line at fault, 0 when the fault is the whole file.
class SpectrumFileError : public std::runtime_error {
  public:
    SpectrumFileError(std::string FileName, int Line, std::string Heading, std::string Reason);

    const std::string &FileName() const { return FileName_; }
    int Line() const { return Line_; }
    const std::string &Heading() const { return Heading_; }
    const std::string &Reason() const { return Reason_; }

  private:
    std::string FileName_;
    int Line_;
    std::string Heading_;
    std::string Reason_;
};

struct TSpectrumFileReadResult {
    TSpectrumFileContent Content;
    // What was passed over without refusing the file (a damaged colour
    // block), for the event log.
    std::vector<std::string> Notices;
};

// Reads a file's bytes; FileName only names the file in messages. Throws
// SpectrumFileError.
TSpectrumFileReadResult ParseSpectrumFile(std::string_view Bytes, std::string_view FileName);

// Reads the file from disk: kv::IoError when it cannot be opened or read,
// SpectrumFileError when it is larger than MaxSpectrumFileBytes or refused.
TSpectrumFileReadResult ReadSpectrumFile(const std::filesystem::path &FileName);

// Whether a file name has the spectrum data file's extension (any case):
// the only files that dropping or the viewer command opens.
bool IsSpectrumDataFileName(std::string_view FileName);

} // namespace lumeris
