// The message texts that several forms show, as the user sees them ("\r"
// breaks the line in a message box).
#pragma once

#include <string_view>

namespace lumeris::msg {

inline constexpr std::string_view StartPixelSmaller = "Start Pixel Should be\rSmaller than End Pixel";
inline constexpr std::string_view InvalidInput = "The Data you input is invalid!";
inline constexpr std::string_view InputOutOfRange = "The inpu Data is out of range!";
inline constexpr std::string_view WavCalFirst = "User should do wavelength calibration first!";
inline constexpr std::string_view NoReferenceFile =
    "Reference file does not exist,\rPlease grab or load reference file first!";
inline constexpr std::string_view NoDarkFile = "Dark File does not exist,\rPlease grab or load Dark File first!";
inline constexpr std::string_view NoDarkAndReferenceFile =
    "Dark and Reference File do not exist,\rPlease grab or load Dark and Reference file first!";

// A device fault reported by the library.
inline constexpr std::string_view DeviceCommunicationError =
    "Error communication with Spectrometer,please restart the software";

// Start-up.
inline constexpr std::string_view CannotCreateAppParaDir = "Cannot Create App Para Directory";
inline constexpr std::string_view CannotCreateAppDataDir = "Cannot Create App Data Directory";
inline constexpr std::string_view CannotCreateDeviceDir = "Can not Create Device Directory!";
inline constexpr std::string_view CannotInitSpectrometer = "Cannot Initilize Spectrometer ";

} // namespace lumeris::msg
