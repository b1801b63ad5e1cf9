// The calibration inputs of older installations: "Para.Ini", "etc.cal" and
// "AIC.cal", cut from one input at "\n--8<--\n" lines, under names in the
// case the input's last byte picks, for a sensor it picks too. A record
// read as valid passes the library's checks and goes into a new
// calibration file, which then reads it back, as on a device's first start.
#include "calibration_equality.h"
#include "fuzz_support.h"

#include "calibration.h"
#include "calibration_xml.h"
#include "legacy_inputs.h"

#include "kv_test_folders.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Require;
using quellan::SensorSize;

constexpr std::string_view Device = "LYN-2048E_13-0001";
constexpr std::string_view Cut = "\n--8<--\n";
constexpr std::array<SensorSize, 3> Sensors{{{3648, 1}, {4, 1}, {1, 1}}};

// Names as a Windows installation may have left them.
constexpr std::array<std::array<std::string_view, 3>, 2> Names{{
    {"Para.Ini", "etc.cal", "AIC.cal"},
    {"PARA.INI", "Etc.Cal", "aic.CAL"},
}};

std::vector<std::string_view> Parts(std::string_view Text) {
    std::vector<std::string_view> parts;
    while (parts.size() < 2) {
        const std::size_t at = Text.find(Cut);
        if (at == std::string_view::npos) break;
        parts.push_back(Text.substr(0, at));
        Text.remove_prefix(at + Cut.size());
    }
    parts.push_back(Text);
    return parts;
}

// A part that is empty stands for a missing file.
void Place(const fs::path &Folder, std::string_view Name, std::string_view Part) {
    if (!Part.empty()) kv::test::write_bytes(Folder / Name, Part);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const SensorSize sensor = Sensors[choice % Sensors.size()];
    const auto &names = Names[choice / Sensors.size() % Names.size()];
    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::vector<std::string_view> parts = Parts(text);

    const fs::path appData = kv::fuzz::ScratchFolder() / "AppData";
    const fs::path deviceDir = appData / Device;
    fs::remove_all(appData);
    fs::create_directories(deviceDir);
    Place(appData, names[0], parts[0]);
    if (parts.size() > 1) Place(deviceDir, names[1], parts[1]);
    if (parts.size() > 2) Place(deviceDir, names[2], parts[2]);

    std::vector<std::string> problems;
    const quellan::LegacyParaIni paraIni = quellan::ReadLegacyWavelength(appData, Device, problems);
    kv::TSpectrometerProperty read;
    read.WavCalPara = paraIni.Wavelength;
    // As the calibration store does: coefficients that give no axis over
    // this sensor are dropped before anything is written.
    if (!quellan::WavelengthProblem(read.WavCalPara, sensor.PixelCount).empty())
        read.WavCalPara.Valid = false;
    read.ETCCalPara = quellan::ReadLegacyEtc(deviceDir, problems);
    read.AICCalPara =
        quellan::ReadLegacyAic(deviceDir, sensor.PixelCount, paraIni.AicUnit, problems);
    Require(!read.WavCalPara.Valid || quellan::WavelengthProblem(read.WavCalPara).empty(),
            "a valid wavelength record passes its check");
    Require(!read.ETCCalPara.Valid || quellan::EtcParametersProblem(read.ETCCalPara).empty(),
            "a valid ETC record passes its check");
    Require(!read.AICCalPara.Valid ||
                quellan::AicProblem(read.AICCalPara, sensor.PixelCount).empty(),
            "a valid AIC record passes its check");

    const quellan::SliceGeometry geometry = quellan::DefaultSliceGeometry(sensor);
    auto doc = quellan::CalibrationDocument::Create(quellan::CalibrationRootName(Device),
                                                    std::span(&geometry, 1));
    if (read.WavCalPara.Valid) doc.WriteWavelength(1, geometry, read.WavCalPara);
    if (read.ETCCalPara.Valid) doc.WriteEtcParameters(1, geometry, read.ETCCalPara);
    if (read.AICCalPara.Valid) doc.WriteAic(1, geometry, read.AICCalPara, sensor.PixelCount);
    const auto back = quellan::CalibrationDocument::Parse(doc.Text(), "first start");
    const quellan::SliceCalibration slice = back.ReadSlice(1, sensor, problems);
    // Records that are not valid are not written.
    kv::TSpectrometerProperty written;
    if (read.WavCalPara.Valid) written.WavCalPara = read.WavCalPara;
    if (read.ETCCalPara.Valid) written.ETCCalPara = read.ETCCalPara;
    if (read.AICCalPara.Valid) written.AICCalPara = read.AICCalPara;
    Require(kv::fuzz::SameRecord(slice.Para, written, 1e-14),
            "the first calibration file holds what the legacy inputs gave");
    return 0;
}
