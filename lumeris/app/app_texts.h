// Texts of the main window and its menus that no other form shows.
#pragma once

#include <string_view>

namespace lumeris::text {

// The user manual, looked for in the folder beside the working folder.
inline constexpr std::string_view UserManualFolder = "Documents";
inline constexpr std::string_view UserManualName = "Korvane Spectrometer User Manual";
inline constexpr std::string_view UserManualMissing = "Failed to open user manual at \r\n";

// Tooltip note of the commands whose forms are not part of this version.
inline constexpr std::string_view NotAvailableYet = "Not available yet: comes with a later version";

inline constexpr std::string_view DeviceInUse =
    "The spectrometer is in use by another program, such as another copy of this application. "
    "Close that program and start this one again to use the spectrometer.";

inline constexpr std::string_view NoGlibEventLoop =
    "Lumeris cannot start: Qt runs without its GLib event loop (is QT_NO_GLIB set?), "
    "so no spectrum from the spectrometer would ever reach the window.";

} // namespace lumeris::text
