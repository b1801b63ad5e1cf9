#include "app_globals.h"

#include "lumeris_version.h"
#include "spectrometer.h"

namespace lumeris {

// Both are defined here, where TSpectrometer is a complete type, because destroying the unique_ptr
// member needs its full definition.
AppGlobals::AppGlobals() = default;
AppGlobals::~AppGlobals() = default;

void AppGlobals::SetPaths(const std::filesystem::path &Base) {
    // Appending an empty path adds the trailing separator and changes nothing else.
    AppPath = Base / "";
    AppDataPath = AppPath / "AppData" / "";
    DataPath = AppPath / "Data" / "";
}

std::optional<TModuleVersion> GetModuleVersion() {
#if LUMERIS_HAS_VERSION
    return TModuleVersion{LUMERIS_VERSION_MAJOR, LUMERIS_VERSION_MINOR, LUMERIS_VERSION_PATCH, LUMERIS_VERSION_TWEAK};
#else
    return std::nullopt;
#endif
}

TAppVersion MakeAppVersion(const std::optional<TModuleVersion> &Version) {
    if (!Version) return {65535, 65535};
    return {Version->Major, Version->Minor};
}

std::string ApplicationTitle(const TAppVersion &V) {
    return "Lumeris  v" + std::to_string(V.Major) + "." + std::to_string(V.Minor);
}

std::string MainWindowCaption(const TAppVersion &V) {
    return "Korvane Spectrometer v" + std::to_string(V.Major) + "." + std::to_string(V.Minor);
}

std::string AboutVersionLine(const std::optional<TModuleVersion> &Version) {
    const TModuleVersion v = Version.value_or(TModuleVersion{});
    return "Version: " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) +
           "." + std::to_string(v.Build);
}

} // namespace lumeris
