// Calibration inputs of older installations, read only when a device's
// calibration file is created: "Para.Ini" in AppData (the wavelength
// coefficients in the device's section, the irradiance unit in COMMON), and
// "etc.cal" and "AIC.cal" in the device's folder. Existing files are found
// whatever the case of their names.
//
// Each reader marks its record valid by the file's own rule; a record that
// is marked valid but fails the checks of calibration.h (a value that is
// not finite, a degree or unit out of range) comes back invalid, with the
// reason in Problems, as does one whose file exists but cannot be read. A
// missing file reads as the defaults, which are never valid.
#pragma once

#include "kv_datatypes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quellan {

inline constexpr std::string_view LegacyParaIniName = "Para.Ini";
inline constexpr std::string_view LegacyEtcName = "etc.cal";
inline constexpr std::string_view LegacyAicName = "AIC.cal";

struct LegacyParaIni {
    TWavCalibPara Wavelength{}; // valid when coefs_a0 is not 1
    std::int32_t AicUnit = 0;   // COMMON yaxis_unit_0; 0 without the file
};

// Section is the device name (module name, "_", serial number).
LegacyParaIni ReadLegacyWavelength(const std::filesystem::path &AppDataDir,
                                   std::string_view Section, std::vector<std::string> &Problems);

// Slope = MaxiumCCDOP / MaxiumET (MaxiumET 0 counts as 1), Degree =
// PolyDegree (0..20), Coefs = A0 .. A(Degree-1); valid when A0 is not 0.
TETCCalibPara ReadLegacyEtc(const std::filesystem::path &DeviceDir,
                            std::vector<std::string> &Problems);

// PixelCount reals, one a line, after an optional time-stamp line; valid
// when the file reads without failure. Unit is Para.Ini's AicUnit.
kv::TAICCalib ReadLegacyAic(const std::filesystem::path &DeviceDir, std::int32_t PixelCount,
                            std::int32_t Unit, std::vector<std::string> &Problems);

} // namespace quellan
