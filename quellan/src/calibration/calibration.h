// The calibration of one spectrometer as the library keeps and stores it:
// per slice, the band of sensor rows and the wavelength, ETC, ETC-table, RRC
// and AIC records, and the version of the calibration file it came from.
//
// The records are those of the KVLYN_ interface (kv_records.h) and their C++
// forms (kv_datatypes.h), so a slice's calibration passes unchanged between
// the host, the slice, the calibration file and the EEPROM blocks.
#pragma once

#include "kv_datatypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quellan {

struct SensorSize {
    std::int32_t PixelCount = 0;
    std::int32_t RowCount = 0;
};

// The band of sensor rows that a slice averages into one spectrum. The
// calibration file keeps StartRow and RowCount; columns always start at 0
// and span the sensor's pixels.
struct SliceGeometry {
    std::int32_t StartRow = 0;
    std::int32_t StartColumn = 0;
    std::int32_t RowCount = 1;
    std::int32_t Width = 0;
    friend bool operator==(const SliceGeometry &, const SliceGeometry &) = default;
};

// What a slice gets at camera set-up: the first row, every pixel.
SliceGeometry DefaultSliceGeometry(const SensorSize &Sensor);

// Geometry of the slice of a model that keeps its calibration in the EEPROM:
// every row of the sensor, every pixel.
SliceGeometry WholeSensorGeometry(const SensorSize &Sensor);

// The numbers of the calibration file's VER element.
struct CalibVersion {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
    std::int32_t Release = 0;
    friend bool operator==(const CalibVersion &, const CalibVersion &) = default;
};

// Until a calibration file has been read.
inline constexpr CalibVersion VersionNotRead{0, 0, 0};
// A file without a VER element.
inline constexpr CalibVersion VersionWithoutVer{1, 0, 0};
// What new files and EEPROM blocks are written as.
inline constexpr CalibVersion CurrentCalibVersion{1, 1, 1};

inline constexpr int MaxEtcDegree = 20; // coefficient slots of TETCCalibPara
inline constexpr int IrradianceUnitCount = static_cast<int>(kv::IrradianceUnitNames.size());

// Each returns "" when the slice accepts the record and storage can hold it,
// otherwise why not. Reals must be finite: a file or an EEPROM block never
// receives "INF" or "NAN". A record of the wrong length would overrun the
// slice's arrays; a degree above 20 its coefficient slots; a unit outside
// 0..2 the unit names.
std::string GeometryProblem(const SliceGeometry &Geometry, const SensorSize &Sensor);
std::string WavelengthProblem(const TWavCalibPara &Para);
// Also the axis that the record gives a sensor of PixelCount pixels: every
// wavelength finite, each above the one of the pixel before it.
std::string WavelengthProblem(const TWavCalibPara &Para, std::int32_t PixelCount);
std::string EtcParametersProblem(const TETCCalibPara &Para);
// The table check is shared with the hosts that build tables (kv_datatypes.h).
using kv::EtcTableProblem;
std::string RrcProblem(const kv::TRRCCalib &Para, std::int32_t PixelCount);
std::string AicProblem(const kv::TAICCalib &Para, std::int32_t PixelCount);

// One slice's stored calibration. A record applies when it is valid (the
// ETC table when Count > 0); an absent geometry leaves the slice's own.
struct SliceCalibration {
    std::optional<SliceGeometry> Geometry;
    kv::TSpectrometerProperty Para;
};

struct DeviceCalibration {
    CalibVersion Version = VersionNotRead;
    std::vector<SliceCalibration> Slices; // slice n at index n - 1
};

} // namespace quellan
