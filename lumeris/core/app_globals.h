// The state every form shares, one instance for the whole run. Forms are
// given a reference to the member they edit, never a copy.
#pragma once

#include "app_records.h"
#include "grab_modes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumeris {

class TSpectrometer;

// AppState values.
inline constexpr std::uint8_t AppStateNoDevice = 2;
inline constexpr std::uint8_t AppStateDevice = 3;

struct TAppVersion {
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
};

struct AppGlobals {
    AppGlobals();
    ~AppGlobals();
    AppGlobals(const AppGlobals &) = delete;
    AppGlobals &operator=(const AppGlobals &) = delete;

    // Folders, each with a trailing separator: the working folder at start,
    // its AppData/ (settings, wavelength sets, device folders) and Data/.
    std::filesystem::path AppPath;
    std::filesystem::path AppDataPath;
    std::filesystem::path DataPath;

    TAppVersion AppVersion;
    std::uint8_t AppState = AppStateDevice;

    TGrabMode GrabMode = TGrabMode::Single;
    TGrabSubMode GrabSubMode = TGrabSubMode::Normal;
    std::int32_t SeriesIndex = 0;

    TPendingDevicePara PendingPara;
    TPixelModeSetting PixelModeSetting;
    TChartSetting ChartSetting;
    TChartSetting ChartSetting1;
    TChartColorSet CustomColorSet;
    TChartColorSet CustomColorSet1;
    TTimeLineFuncCtrl TimeLineCtrl;
    TSpectrometerRefDrkFileCtrl RefDrkFileCtrl;
    TSmoothSetting SmoothSetting;

    std::int32_t DeviceCount = 0;
    std::unique_ptr<TSpectrometer> Spectrometer; // null without a device
    // The user's comment lines; absent in the no-device state.
    std::optional<std::vector<std::string>> Comments;

    // Sets the three folders from Base (normally the current folder).
    void SetPaths(const std::filesystem::path &Base);
};

// The file version of the program as {major, minor, release, build}, or
// nothing for a build without one.
struct TModuleVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;
};
std::optional<TModuleVersion> GetModuleVersion();

// AppVersion from a module version: its first two parts, or 65535 for both
// without one.
TAppVersion MakeAppVersion(const std::optional<TModuleVersion> &Version);
// "Lumeris  v1.2" (two blanks) and "Korvane Spectrometer v1.2".
std::string ApplicationTitle(const TAppVersion &Version);
std::string MainWindowCaption(const TAppVersion &Version);
// "Version: 1.2.3.4", or 0.0.0.0 without a version.
std::string AboutVersionLine(const std::optional<TModuleVersion> &Version);

} // namespace lumeris
