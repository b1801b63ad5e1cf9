// The INI files that the program writes for itself in AppData ("para.ini",
// "pixel_mode.Ini", "WavelengthSets.ini"). Each is written whole, as text,
// with its sections, ending with a line end, and stays small; a file that is
// not so (a write cut short, a file of zeros after a crash, junk, a file far
// larger than any the program writes) is damaged and is not used.
#pragma once

#include "kv_ini_file.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lumeris {

// Far above what the program writes (a few kilobytes, a few more per
// device), far below what would keep the start waiting.
inline constexpr std::uintmax_t MaxOwnIniFileBytes = 1024 * 1024;

// Reads File; a missing one reads as empty. A damaged one is renamed
// "<name>.bad" (so that the next write makes a sound file without losing it)
// and kv::IoError is thrown with the message for the user: Kind + " \"File\"
// is damaged: " + Consequence + ", and where the damaged file is kept. Also
// throws kv::IoError when the file exists but cannot be read.
kv::IniFile ReadOwnIniFile(const std::filesystem::path &File, std::string_view Kind, std::string_view Consequence);

} // namespace lumeris
