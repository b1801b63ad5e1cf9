// Module and serial numbers come from the device and become folder names,
// INI section names and XML element names; these make them safe for that.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Blanks and NULs trimmed at both ends, then every byte outside
// [A-Za-z0-9._+-] replaced by "_". Throws std::invalid_argument when the
// result is empty, "." or "..".
std::string SanitizeDeviceName(std::string_view Raw);

// The per-device name: the sanitised module number, "_", the sanitised
// serial number ("LYN-2048E_13-0001"). Throws as SanitizeDeviceName does.
std::string DeviceFolderName(std::string_view ModuleNo, std::string_view SerialNo);

} // namespace kv
