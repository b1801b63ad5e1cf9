/*
 * Turns the text files of older installations into calibration records, each reader following the
 * same path: find the file, read it with defaults, mark the record by the file's own rule, then
 * let DropIfUnsound withdraw the mark if the check fails. The wavelength reader must run before
 * the AIC reader when the latter is to get its unit from Para.Ini. Problems is only appended to,
 * so one list can serve all three.
 */
#include "legacy_inputs.h"

#include "calibration.h"
#include "kv_file_lookup.h"
#include "kv_ini_file.h"
#include "kv_text_files.h"

#include <array>
#include <optional>

namespace quellan {

namespace {

constexpr std::string_view CommonSection = "COMMON";
constexpr std::array<std::string_view, 4> WavAKeys{"coefs_a0", "coefs_a1", "coefs_a2", "coefs_a3"};
constexpr std::array<std::string_view, 4> WavBKeys{"coefs_b0", "coefs_b1", "coefs_b2", "coefs_b3"};

// The file, or nothing (with the reason in Problems) when it exists but
// cannot be read.
std::optional<kv::IniFile> OpenIni(const std::filesystem::path &File,
                                   std::vector<std::string> &Problems) {
    // Only IoError becomes a problem entry; any other exception passes through to the caller.
    try {
        return kv::IniFile(File);
    } catch (const kv::IoError &e) {
        Problems.push_back(e.what());
        return std::nullopt;
    }
}

// Clears the flag of a record that its file marks valid but that fails its
// check, and says why.
template <class Flag>
void DropIfUnsound(Flag &Valid, const std::string &Problem, const std::filesystem::path &File,
                   std::vector<std::string> &Problems) {
    // A record not marked valid is left alone and adds no message, even when its check finds a
    // problem.
    if (Valid && !Problem.empty()) {
        Problems.push_back(File.string() + ": " + Problem);
        Valid = Flag{};
    }
}

} // namespace

LegacyParaIni ReadLegacyWavelength(const std::filesystem::path &AppDataDir,
                                   std::string_view Section, std::vector<std::string> &Problems) {
    LegacyParaIni result;
    const std::filesystem::path file = kv::ResolveFileNoCase(AppDataDir, LegacyParaIniName);
    const auto ini = OpenIni(file, Problems);
    if (!ini) return result;
    TWavCalibPara &wav = result.Wavelength;
    for (std::size_t i = 0; i < 4; ++i) {
        // A missing coefs_a0 falls back to 1.0, the value tested below, so a section without it
        // leaves the record invalid.
        wav.A[i] = ini->ReadFloat(Section, WavAKeys[i], i == 0 ? 1.0 : 0.0);
        wav.B[i] = ini->ReadFloat(Section, WavBKeys[i], i == 0 ? 1.0 : 0.0);
    }
    wav.Valid = wav.A[0] != 1.0;
    DropIfUnsound(wav.Valid, WavelengthProblem(wav), file, Problems);
    // Passed on unchecked; ReadLegacyAic tests the range before using it.
    result.AicUnit = ini->ReadInteger(CommonSection, "yaxis_unit_0", 0);
    return result;
}

TETCCalibPara ReadLegacyEtc(const std::filesystem::path &DeviceDir,
                            std::vector<std::string> &Problems) {
    TETCCalibPara etc{};
    const std::filesystem::path file = kv::ResolveFileNoCase(DeviceDir, LegacyEtcName);
    const auto ini = OpenIni(file, Problems);
    if (!ini) return etc;
    const std::int32_t maxExposure = ini->ReadInteger(CommonSection, "MaxiumET", 1000);
    const double maxOutput = ini->ReadFloat(CommonSection, "MaxiumCCDOP", 0.0);
    const std::int32_t degree = ini->ReadInteger(CommonSection, "PolyDegree", 3);
    // The degree decides how many coefficients are read into 20 slots.
    if (degree < 0 || degree > MaxEtcDegree) {
        Problems.push_back(file.string() + ": PolyDegree " + std::to_string(degree) +
                           " lies outside 0.." + std::to_string(MaxEtcDegree));
        return etc;
    }
    // The division is in reals: 500 over the default 1000 gives 0.5, not 0.
    etc.Slope = maxOutput / (maxExposure == 0 ? 1 : maxExposure);
    etc.Degree = static_cast<std::uint8_t>(degree);
    // Degree 3 reads A0, A1 and A2; slots from Degree upwards keep the zeros set at the start.
    for (int i = 0; i < degree; ++i)
        etc.Coefs[i] = ini->ReadFloat(CommonSection, "A" + std::to_string(i), i == 1 ? 1.0 : 0.0);
    // Read from the file again because with degree 0 the loop never fills Coefs[0].
    etc.Valid = ini->ReadFloat(CommonSection, "A0", 0.0) != 0.0;
    DropIfUnsound(etc.Valid, EtcParametersProblem(etc), file, Problems);
    return etc;
}

kv::TAICCalib ReadLegacyAic(const std::filesystem::path &DeviceDir, std::int32_t PixelCount,
                            std::int32_t Unit, std::vector<std::string> &Problems) {
    kv::TAICCalib aic;
    const std::filesystem::path file = kv::ResolveFileNoCase(DeviceDir, LegacyAicName);
    std::error_code ec;
    // With the error code, a lookup that fails counts as a missing file instead of throwing.
    if (PixelCount < 1 || !std::filesystem::exists(file, ec)) return aic;
    aic.Coefs.assign(static_cast<std::size_t>(PixelCount), 0.0);
    if (!kv::LoadRealArrayFromText(file, PixelCount, aic.Coefs)) {
        Problems.push_back(file.string() + ": cannot be read as " + std::to_string(PixelCount) +
                           " numbers, one a line");
        return aic;
    }
    // This must precede the cast to eight bits, where 256 would turn into unit 0.
    if (Unit < 0 || Unit >= IrradianceUnitCount) {
        Problems.push_back("yaxis_unit_0 " + std::to_string(Unit) + " of " +
                           std::string(LegacyParaIniName) + " lies outside 0.." +
                           std::to_string(IrradianceUnitCount - 1) + ", so " + file.string() +
                           " is not used");
        return aic;
    }
    aic.UnitIndex = static_cast<std::uint8_t>(Unit);
    aic.Valid = true;
    DropIfUnsound(aic.Valid, AicProblem(aic, PixelCount), file, Problems);
    return aic;
}

} // namespace quellan
