// Record types and constants shared by the spectrometer library and the
// application.
#pragma once

#include "kv_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Spectra, wavelength axes and coefficient lists, indexed from 0. Across
// the C interface they travel as length-prefixed arrays (kv_lparray.h).
using T1DRealArray = std::vector<double>;

// C++ forms of the calibration records that carry arrays: the same fields,
// with the arrays owned as vectors. LpArray::copy_of turns an array into the
// length-prefixed form that the C records (TETCCalibData, TRRCCalibPara,
// TAICCalibPara) point at.
struct TETCCalibTable {
    std::int32_t Count = 0;
    T1DRealArray Outputs;                    // measured CCD outputs
    std::vector<std::int32_t> ExposureTimes; // microseconds, paired by index
};

// Why the ETC correction cannot use Table, or "" when it can: it needs two
// or more entries, both arrays Count long, finite outputs, and outputs and
// exposure times that both rise strictly. Entries are counted from 1, as
// the rows of the exposure list that the table is made from.
std::string EtcTableProblem(const TETCCalibTable &Table);

struct TRRCCalib {
    bool Valid = false;
    T1DRealArray Coefs; // one per pixel
};

struct TAICCalib {
    bool Valid = false;
    std::uint8_t UnitIndex = 0; // into IrradianceUnitNames
    T1DRealArray Coefs;         // one per pixel
};

// The application's copy of a spectrometer's calibrations.
struct TSpectrometerProperty {
    TWavCalibPara WavCalPara{};
    TETCCalibPara ETCCalPara{};
    TETCCalibTable ETCCalData;
    TRRCCalib RRCCalPara;
    TAICCalib AICCalPara;
};

// The wavelength calibration of a device that has none: every pixel maps to
// 1 nm and every wavelength to pixel 1.
inline constexpr TWavCalibPara UncalibratedWavCal{0, {1, 0, 0, 0}, {1, 0, 0, 0}};

// One series of the application-side spectrometer object.
struct TDisplayData {
    T1DRealArray Raw;      // averaged counts
    T1DRealArray Calib;    // corrected counts as delivered
    T1DRealArray DarkSub;  // dark-subtracted
    T1DRealArray TvR;      // %T/R ratio
    T1DRealArray Absorb;   // absorbance
    T1DRealArray AbsIrrad; // absolute irradiance
};

// A data-file type: dialog filter ("description|pattern"), extension without
// the dot, and the column separator its writer uses.
struct tKV_FT_Descriptor {
    std::string_view Filter;
    std::string_view Ext;
    char Delimiter;
};

inline constexpr tKV_FT_Descriptor SpectrumDataFileDesc{"Korvane Spectro-Data Files(*.kvd)|*.kvd",
                                                        "kvd", '\t'};
inline constexpr tKV_FT_Descriptor CsvFileDesc{"CSV File(*.CSV)|*.csv", "csv", ','};
// Text exports are comma-separated too.
inline constexpr tKV_FT_Descriptor TxtFileDesc{"Text File(*.TXT)|*.txt", "txt", ','};

struct TDataFileVersion {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Build = 0;
    friend bool operator==(const TDataFileVersion &, const TDataFileVersion &) = default;
};

// Version written on the first line of a spectrum data file.
inline constexpr TDataFileVersion DataFileVersion{2, 3, 0};

inline constexpr std::array<std::string_view, 3> IrradianceUnitNames{"uW/(cm^2*nm)", "mW/(cm^2*nm)",
                                                                     "W/(m^2*nm)"};

// The unit name of an AIC UnitIndex. The index comes from files and device
// memory, so anything outside 0..2 throws std::out_of_range.
std::string_view IrradianceUnitName(int UnitIndex);

// The unit of an irradiance integrated over wavelength: the spectral unit
// of the same UnitIndex without its "/nm". Checked as IrradianceUnitName.
inline constexpr std::array<std::string_view, 3> IntegratedIrradianceUnitNames{"uW/cm^2", "mW/cm^2",
                                                                               "W/m^2"};
std::string_view IntegratedIrradianceUnitName(int UnitIndex);

// One row of the file-type table; Ext is zero-padded to four characters.
struct tFileType {
    std::string_view Filter;
    std::array<char, 4> Ext;
};

inline constexpr std::array<tFileType, 3> FileTypeTable{{
    {"Korvane Application Configuration(*.ini)|*.ini", {'i', 'n', 'i', '\0'}},
    {"Korvane Spectro-Data File(*.kvd)|*.kvd", {'k', 'v', 'd', '\0'}},
    {"", {'k', 'v', 'p', '\0'}},
}};

// The platform's integer rectangle.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Four reals kept in their order; the zoom history stores x minimum,
// x maximum, y minimum, y maximum in them.
struct TRealRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

bool IsZeroRect(const TRect &R);

// True when any member pair differs by more than
// max(min(|a|, |b|) * 1e-12, 1e-12); a NaN member always differs.
bool RealRectsDiffer(const TRealRect &A, const TRealRect &B);

TRealRect MakeRealRect(double r1, double r2, double r3, double r4);

} // namespace kv
