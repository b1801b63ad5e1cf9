// The factory panel's own texts: captions of its message boxes and what they say.
#pragma once

#include <string_view>

namespace framegate::panel::texts {

inline constexpr std::string_view kPanelCaption = "Control Panel";
inline constexpr std::string_view kErrorCaption = "Error";

inline constexpr std::string_view kInvalidFileFormat = "Invalid File Format!";
// Behind the file name.
inline constexpr std::string_view kOpenError = " Open Error!";
// A file whose image would not fit where the camera keeps it.
inline constexpr std::string_view kFileTooLarge = "Firmware File Too Large!";
inline constexpr std::string_view kNotInBootloader = "The device is NOT in Bootloader!";
inline constexpr std::string_view kDownloadComplete = "Firmware Download Complete!";
inline constexpr std::string_view kEepromWriteError = "Eeprom Write Error!";
inline constexpr std::string_view kEepromVerifyFail = "Eeprom Verify Fail!";
// A command of the type-1 download that did not go out, or a reply that did not come.
inline constexpr std::string_view kTransferError = "USB Transfer Error!";
inline constexpr std::string_view kConfirmCaption = "Firmware Download";

}  // namespace framegate::panel::texts
