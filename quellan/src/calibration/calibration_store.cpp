#include "calibration_store.h"

#include "calibration_xml.h"
#include "kv_file_lookup.h"
#include "legacy_inputs.h"

#include <optional>
#include <stdexcept>
#include <system_error>

namespace quellan {

namespace fs = std::filesystem;

namespace {

// Takes the fallback's record when the preferred one is not valid.
template <class Record>
void FallBack(Record &Preferred, const Record &Fallback, const char *What,
              std::vector<std::string> &Problems) {
    if (Preferred.Valid || !Fallback.Valid) return;
    Preferred = Fallback;
    Problems.push_back(std::string("The ") + What + " calibration comes from the file's copy");
}

// Whether File exists; nothing when that cannot be told (a folder that
// cannot be searched), so that a file that might exist is never replaced.
std::optional<bool> FilePresent(const fs::path &File, std::vector<std::string> &Problems) {
    std::error_code ec;
    const bool present = fs::exists(File, ec);
    if (ec) {
        Problems.push_back("Cannot tell whether " + File.string() + " exists: " + ec.message());
        return std::nullopt;
    }
    return present;
}

} // namespace

CalibrationStore::CalibrationStore(CalibrationDevice Device, EepromPageAccess *Eeprom)
    : Device_(std::move(Device)), Eeprom_(Eeprom) {
    if (Device_.EepromCalibration && Device_.CarriesBlocks && !Eeprom_)
        throw std::invalid_argument("A model with EEPROM calibration needs access to its EEPROM");
}

bool CalibrationStore::UsesBlocks() const {
    return Device_.EepromCalibration && Device_.CarriesBlocks;
}

fs::path CalibrationStore::FileName() const {
    if (Device_.DeviceDir.empty()) return {};
    return kv::ResolveFileNoCase(Device_.DeviceDir, CalibrationFileName);
}

LoadedCalibration CalibrationStore::Load() {
    LoadedCalibration result;
    result.Calibration.Slices.resize(static_cast<std::size_t>(std::max(Device_.SliceCount, 0)));
    const fs::path file = FileName();
    if (file.empty()) {
        CreateFile(file, result);
    } else if (const auto present = FilePresent(file, result.Problems)) {
        if (*present)
            ReadFile(file, result);
        else
            CreateFile(file, result);
    } else if (UsesBlocks() && !result.Calibration.Slices.empty()) {
        result.Calibration.Slices[0] = {WholeSensorGeometry(Device_.Sensor),
                                        LoadBlocks(result.Problems)};
    }
    return result;
}

kv::TSpectrometerProperty CalibrationStore::LoadBlocks(std::vector<std::string> &Problems) {
    kv::TSpectrometerProperty para;
    const std::int32_t pixels = Device_.Sensor.PixelCount;
    para.WavCalPara = LoadWavelengthBlock(*Eeprom_, Problems);
    para.ETCCalPara = LoadEtcBlock(*Eeprom_, Problems);
    para.RRCCalPara = LoadRrcBlock(*Eeprom_, pixels, Problems);
    para.AICCalPara = LoadAicBlock(*Eeprom_, pixels, Problems);
    return para;
}

void CalibrationStore::FillFromLegacy(kv::TSpectrometerProperty &Para,
                                      std::vector<std::string> &Problems) const {
    // Empty folders would make the legacy names relative to the current
    // directory.
    LegacyParaIni paraIni;
    if (!Device_.AppDataDir.empty() && (!Para.WavCalPara.Valid || !Para.AICCalPara.Valid))
        paraIni = ReadLegacyWavelength(Device_.AppDataDir, Device_.Name, Problems);
    if (!Para.WavCalPara.Valid) Para.WavCalPara = paraIni.Wavelength;
    if (Device_.DeviceDir.empty()) return;
    if (!Para.ETCCalPara.Valid) Para.ETCCalPara = ReadLegacyEtc(Device_.DeviceDir, Problems);
    if (!Para.AICCalPara.Valid)
        Para.AICCalPara =
            ReadLegacyAic(Device_.DeviceDir, Device_.Sensor.PixelCount, paraIni.AicUnit, Problems);
}

void CalibrationStore::CreateFile(const fs::path &File, LoadedCalibration &Result) {
    std::vector<SliceCalibration> &slices = Result.Calibration.Slices;
    std::vector<SliceGeometry> geometries(slices.size(), DefaultSliceGeometry(Device_.Sensor));
    for (std::size_t i = 0; i < slices.size(); ++i) slices[i].Geometry = geometries[i];
    if (!slices.empty()) {
        SliceCalibration &first = slices[0];
        if (UsesBlocks()) {
            first.Geometry = WholeSensorGeometry(Device_.Sensor);
            first.Para = LoadBlocks(Result.Problems);
        }
        FillFromLegacy(first.Para, Result.Problems);
    }
    if (File.empty()) {
        Result.Problems.push_back(
            "The device has no folder, so its calibration file is not created");
        return;
    }
    try {
        CalibrationDocument doc =
            CalibrationDocument::Create(CalibrationRootName(Device_.Name), geometries);
        if (!slices.empty()) {
            const kv::TSpectrometerProperty &para = slices[0].Para;
            const SliceGeometry &geometry = geometries[0];
            const std::int32_t pixels = Device_.Sensor.PixelCount;
            if (para.WavCalPara.Valid) doc.WriteWavelength(1, geometry, para.WavCalPara);
            if (para.ETCCalPara.Valid) doc.WriteEtcParameters(1, geometry, para.ETCCalPara);
            if (para.RRCCalPara.Valid) doc.WriteRrc(1, geometry, para.RRCCalPara, pixels);
            if (para.AICCalPara.Valid) doc.WriteAic(1, geometry, para.AICCalPara, pixels);
        }
        doc.Save(File);
        Result.FileCreated = true;
    } catch (const std::exception &e) {
        Result.Problems.push_back("The calibration file " + File.string() +
                                  " is not created: " + e.what());
    }
}

void CalibrationStore::ReadFile(const fs::path &File, LoadedCalibration &Result) {
    std::vector<std::string> &problems = Result.Problems;
    std::optional<CalibrationDocument> doc;
    try {
        doc = CalibrationDocument::Read(File);
    } catch (const CalibrationFileError &e) {
        problems.push_back(std::string(e.what()) +
                           "; no calibration is loaded from the file, which is left as it is");
    }
    if (doc) {
        Result.Calibration.Version = doc->Version(problems);
        const std::optional<std::int32_t> sliceNum = doc->SliceNum(problems);
        if (sliceNum && *sliceNum != Device_.SliceCount)
            problems.push_back("SLICENUM is " + std::to_string(*sliceNum) + ", the camera has " +
                               std::to_string(Device_.SliceCount) + " slices");
    }
    std::vector<SliceCalibration> &slices = Result.Calibration.Slices;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const int slice = static_cast<int>(i) + 1;
        if (doc) slices[i] = doc->ReadSlice(slice, Device_.Sensor, problems);
        if (slice != 1 || !UsesBlocks()) continue;
        const kv::TSpectrometerProperty file = slices[i].Para;
        kv::TSpectrometerProperty &para = slices[i].Para;
        slices[i].Geometry = WholeSensorGeometry(Device_.Sensor);
        para = LoadBlocks(problems);
        FallBack(para.WavCalPara, file.WavCalPara, "wavelength", problems);
        FallBack(para.ETCCalPara, file.ETCCalPara, "ETC", problems);
        FallBack(para.RRCCalPara, file.RRCCalPara, "RRC", problems);
        FallBack(para.AICCalPara, file.AICCalPara, "AIC", problems);
        para.ETCCalData = file.ETCCalData;
    }
}

template <class WriteSection, class WriteBlock>
SaveResult CalibrationStore::Save(int Slice, const std::string &RecordProblem, WriteSection Section,
                                  const WriteBlock *Block, bool DeviceReady) {
    SaveResult result;
    if (Slice < 1 || Slice > Device_.SliceCount) {
        result.Problems.push_back("The camera has no slice " + std::to_string(Slice));
        return result;
    }
    if (!RecordProblem.empty()) {
        result.Problems.push_back(RecordProblem);
        return result;
    }

    const fs::path file = FileName();
    if (file.empty()) {
        result.Problems.push_back("The device has no folder, so there is no calibration file");
    } else if (const auto present = FilePresent(file, result.Problems); present && !*present) {
        result.Problems.push_back("The calibration file " + file.string() + " does not exist");
    } else if (present) {
        try {
            CalibrationDocument doc = CalibrationDocument::Read(file);
            Section(doc);
            doc.Save(file);
            result.FileWritten = true;
        } catch (const std::exception &e) {
            result.Problems.push_back(e.what());
        }
    }

    if (!Device_.EepromCalibration || !Block) return result;
    if (!Device_.CarriesBlocks) {
        result.Eeprom = EepromStep::NotCarried;
        result.Problems.push_back("This model keeps no calibration blocks in its EEPROM; only the "
                                  "file copy is written");
    } else if (Slice != 1 || !DeviceReady) {
        result.Eeprom = EepromStep::NotReady;
        result.Problems.push_back(Slice != 1 ? "Only slice 1 has EEPROM blocks"
                                             : "The EEPROM block is not written: the device must "
                                               "be active with the engine running");
    } else {
        try {
            (*Block)();
            result.Eeprom = EepromStep::Written;
        } catch (const std::exception &e) {
            result.Eeprom = EepromStep::Failed;
            result.Problems.push_back(e.what());
        }
    }
    return result;
}

SaveResult CalibrationStore::SaveWavelength(int Slice, const SliceGeometry &Geometry,
                                            const TWavCalibPara &Para, bool DeviceReady) {
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, WavelengthBlock, BuildWavelengthBlock(Para, TodayBlockDate()));
    };
    return Save(
        Slice, WavelengthProblem(Para),
        [&](CalibrationDocument &doc) { doc.WriteWavelength(Slice, Geometry, Para); }, &block,
        DeviceReady);
}

SaveResult CalibrationStore::SaveEtcParameters(int Slice, const SliceGeometry &Geometry,
                                               const TETCCalibPara &Para, bool DeviceReady) {
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, EtcBlock, BuildEtcBlock(Para, TodayBlockDate()));
    };
    return Save(
        Slice, EtcParametersProblem(Para),
        [&](CalibrationDocument &doc) { doc.WriteEtcParameters(Slice, Geometry, Para); }, &block,
        DeviceReady);
}

SaveResult CalibrationStore::SaveEtcTable(int Slice, const SliceGeometry &Geometry,
                                          const kv::TETCCalibTable &Table) {
    using NoBlock = void (*)();
    return Save(
        Slice, EtcTableProblem(Table),
        [&](CalibrationDocument &doc) { doc.WriteEtcTable(Slice, Geometry, Table); },
        static_cast<const NoBlock *>(nullptr), false);
}

SaveResult CalibrationStore::SaveRrc(int Slice, const SliceGeometry &Geometry,
                                     const kv::TRRCCalib &Para, bool DeviceReady) {
    const std::int32_t pixels = Device_.Sensor.PixelCount;
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, RrcBlock, BuildRrcBlock(Para, pixels, TodayBlockDate()));
    };
    return Save(
        Slice, RrcProblem(Para, pixels),
        [&](CalibrationDocument &doc) { doc.WriteRrc(Slice, Geometry, Para, pixels); }, &block,
        DeviceReady);
}

SaveResult CalibrationStore::SaveAic(int Slice, const SliceGeometry &Geometry,
                                     const kv::TAICCalib &Para, bool DeviceReady) {
    const std::int32_t pixels = Device_.Sensor.PixelCount;
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, AicBlock, BuildAicBlock(Para, pixels, TodayBlockDate()));
    };
    return Save(
        Slice, AicProblem(Para, pixels),
        [&](CalibrationDocument &doc) { doc.WriteAic(Slice, Geometry, Para, pixels); }, &block,
        DeviceReady);
}

} // namespace quellan
