// The settings files in AppData: "pixel_mode.Ini" (the pixel mode) and
// "para.ini" (charts, reference and dark start-up files, time line,
// smoothing, and the acquisition and colour settings of each device in a
// section of its own). Both are read once after the spectrometer object is
// made and written once at close, and only while a device is present.
#pragma once

#include "app_globals.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumeris {

inline constexpr const char *PixelModeFileName = "pixel_mode.Ini";
inline constexpr const char *ParaFileName = "para.ini";

// Reads both files into G (values out of range take their defaults) and
// applies the device's section to G.Spectrometer through its setters. A file
// that exists but cannot be read counts as missing (all defaults); its
// kv::IoError is thrown once everything else has been loaded and applied. A
// damaged file (one that no INI writer made) counts as missing too: it is
// renamed "<name>.bad" ("para.ini.bad"), and the kv::IoError thrown at the
// end says that the settings were reset and where the damaged file is.
void LoadSettings(AppGlobals &G);
// Writes both files from G; writes nothing without G.Spectrometer. Throws
// kv::IoError when a file cannot be read or written (that file is then left
// as it was; the other one is still written), naming every file not written.
void SaveSettings(const AppGlobals &G);

// The settings files that SaveSettings could not write now (a read-only
// folder, a name taken by a folder): each is tried as a write is, without
// touching the file. Empty without G.Spectrometer, when nothing is written.
std::vector<std::filesystem::path> UnwritableSettingsFiles(const AppGlobals &G);
// What the user is told of them at start and at close.
std::string UnwritableSettingsMessage(const std::vector<std::filesystem::path> &Files);

} // namespace lumeris
