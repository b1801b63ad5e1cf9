// Parameter files (.kvp): a device's module and serial number and its
// wavelength calibration in the INI section "SpectrumPara", imported into
// the connected spectrometer.
#pragma once

#include "kv_records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumeris {

class IUserMessages;
class TSpectrometer;

inline constexpr std::string_view ParameterFileFilter = "KorvaneParameter Files(*.kvp)|*.kvp";
inline constexpr std::string_view ParameterFileExt = "kvp";

inline constexpr std::string_view InvalidParameterFileText =
    "The Parameter file does not contain valid Spectrometer Parameters.";
inline constexpr std::string_view OtherDeviceParameterText =
    "The Imported parameter belongs to different device.Overwrite current device parameters?";
inline constexpr std::string_view SaveWavCalErrorText = "Save Wavelength Calib Para Error";

// A parameter file that is refused; the message is the one the user sees.
class ParameterFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TParameterFile {
    std::string Type = "Common";
    std::string ModuleNo;
    std::string SerialNo;
    std::int32_t PixelNumber = 0;
    std::int32_t MinExposureTime = 1000;
    TWavCalibPara WavCal{};
};

// Reads and checks a parameter file. The module and serial numbers and the
// eight coefficients must all be there and be finite numbers ("." or the
// one "," of a comma locale as the decimal separator), and the calibration
// must be Valid: A0 not 1 and A1, A2, A3 not 0. Anything else throws
// ParameterFileError: InvalidParameterFileText, then a line that names the
// value at fault. A file that does not exist reads as one without values.
TParameterFile ReadParameterFile(const std::filesystem::path &FileName);

enum class ParameterImport { Applied, Declined, Refused, SaveFailed };

// The import command once the user has chosen a file: reads it; a file for
// another device (module or serial number differing, case counts) is
// applied only when AskYesNo(OtherDeviceParameterText) answers yes; then
// the calibration is applied and stored through the spectrometer object.
// A refused file and a failed store are reported through Messages; a
// refused or declined file changes nothing.
ParameterImport ImportParameterFile(const std::filesystem::path &FileName, TSpectrometer &S, IUserMessages &Messages,
                                    const std::function<bool(std::string_view)> &AskYesNo);

} // namespace lumeris
