/*
 * Reads a device's identity and wavelength coefficients from an INI file and hands the calibration
 * to the connected spectrometer. Each failed check goes through Refuse, which throws, so
 * ImportParameterFile asks its question and calls SaveWavCalPara only with a complete, checked
 * record. A refusal or a failed save gives a message; declining gives only a return value.
 */
#include "parameter_import.h"

#include "seams.h"
#include "spectrometer.h"

#include "kv_ini_file.h"
#include "kv_real_text.h"
#include "kv_text_files.h"

#include <cmath>
#include <optional>

namespace lumeris {
namespace {

constexpr std::string_view Section = "SpectrumPara";

[[noreturn]] void Refuse(const std::string &Why) {
    throw ParameterFileError(std::string(InvalidParameterFileText) + "\r" + Why);
}

std::string Required(const kv::IniFile &Ini, std::string_view Key) {
    // Asking first keeps a missing key apart from an empty value, which ReadString's default of ""
    // would blur.
    if (!Ini.ValueExists(Section, Key)) Refuse("\"" + std::string(Key) + "\" is missing.");
    return Ini.ReadString(Section, Key, "");
}

double RequiredReal(const kv::IniFile &Ini, std::string_view Key) {
    const std::string text = Required(Ini, Key);
    std::optional<double> v = kv::ParseReal(text);
    if (!v) {
        // A file written where "," is the decimal separator.
        std::string dotted = text;
        // Only a lone comma without any dot counts as a decimal separator: "1,25" is tried again
        // as "1.25", while "1,234.5" and "1,2,3" are not.
        const std::size_t comma = dotted.find(',');
        if (comma != std::string::npos && dotted.find(',', comma + 1) == std::string::npos &&
            dotted.find('.') == std::string::npos) {
            dotted[comma] = '.';
            v = kv::ParseReal(dotted);
        }
    }
    if (!v) Refuse("\"" + std::string(Key) + "\" is not a number: \"" + text + "\".");
    // A NaN would otherwise pass each != test that decides Valid in ReadParameterFile.
    if (!std::isfinite(*v)) Refuse("\"" + std::string(Key) + "\" is out of range: \"" + text + "\".");
    return *v;
}

} // namespace

TParameterFile ReadParameterFile(const std::filesystem::path &FileName) {
    std::optional<kv::IniFile> ini;
    try {
        ini.emplace(FileName);
    } catch (const kv::IoError &e) {
        // Turns the read error into ParameterFileError, the one type that ImportParameterFile
        // catches.
        Refuse(e.what());
    }
    TParameterFile p;
    p.Type = ini->ReadString(Section, "Type", "Common");
    p.PixelNumber = ini->ReadInteger(Section, "PixelNumber", 0);
    p.MinExposureTime = ini->ReadInteger(Section, "Minimum Exposure Time", 1000);
    p.ModuleNo = Required(*ini, "ModuleNo");
    p.SerialNo = Required(*ini, "SerialNo");
    for (std::size_t i = 0; i < 4; ++i) p.WavCal.A[i] = RequiredReal(*ini, "A" + std::to_string(i));
    for (std::size_t i = 0; i < 4; ++i) p.WavCal.B[i] = RequiredReal(*ini, "B" + std::to_string(i));
    const double *a = p.WavCal.A;
    // Only the A set decides Valid; the B values need only be finite numbers.
    p.WavCal.Valid = a[0] != 1.0 && a[1] != 0.0 && a[2] != 0.0 && a[3] != 0.0;
    if (p.ModuleNo == "NoModule" || p.SerialNo == "NoSerial") Refuse("The device's identity is missing.");
    if (!p.WavCal.Valid) Refuse("The wavelength coefficients A0..A3 are not a cubic calibration.");
    return p;
}

ParameterImport ImportParameterFile(const std::filesystem::path &FileName, TSpectrometer &S, IUserMessages &Messages,
                                    const std::function<bool(std::string_view)> &AskYesNo) {
    TParameterFile p;
    try {
        p = ReadParameterFile(FileName);
    } catch (const ParameterFileError &e) {
        Messages.Error(e.what());
        return ParameterImport::Refused;
    }
    if ((p.ModuleNo != S.ModuleNo || p.SerialNo != S.SerialNo) && !AskYesNo(OtherDeviceParameterText)) {
        return ParameterImport::Declined;
    }
    if (S.SaveWavCalPara(p.WavCal) != 1) {
        Messages.Error(SaveWavCalErrorText);
        return ParameterImport::SaveFailed;
    }
    return ParameterImport::Applied;
}

} // namespace lumeris
