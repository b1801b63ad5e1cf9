/*
 * Keeps a camera's calibration in step between a file in the device's folder and, on models that
 * use them, EEPROM blocks for slice 1. Load reads the file or creates it from the blocks and
 * legacy inputs; where blocks and file disagree, the blocks win and the file is rewritten after a
 * backup. A save checks the record, writes the file and then the block, and reports the two steps
 * separately. A ".before-save" copy of the file links both paths: an ETC save leaves it until the
 * device has the parameters, and a later load can take the matching ETC table from it. Most
 * failures become texts in the result.
 */
#include "calibration_store.h"

#include "calibration_xml.h"
#include "kv_file_lookup.h"
#include "legacy_inputs.h"

#include <algorithm>
#include <cmath>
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
    // When neither record is valid, the preferred one stays invalid and nothing is reported.
    if (Preferred.Valid || !Fallback.Valid) return;
    Preferred = Fallback;
    Problems.push_back(std::string("The ") + What + " calibration comes from the file's copy");
}

// Whether two records of one calibration hold the same values, as far as
// the file's and the block's number forms can tell: both keep 15
// significant digits; an RRC block keeps thousandths.
bool Near(double A, double B, double Tolerance = 1e-12) {
    // The tolerance is relative for magnitudes above 1 and absolute below. For 500 it is 5e-10, so
    // 500 and 500.0000000001 count as equal. NaN is near nothing, as the comparison is false.
    return std::abs(A - B) <= Tolerance * std::max({1.0, std::abs(A), std::abs(B)});
}

// The Same functions leave the Valid marks out, so callers must test both records' marks before
// they trust the answer.
bool Same(const TWavCalibPara &A, const TWavCalibPara &B) {
    for (std::size_t i = 0; i < 4; ++i)
        if (!Near(A.A[i], B.A[i]) || !Near(A.B[i], B.B[i])) return false;
    return true;
}

bool Same(const TETCCalibPara &A, const TETCCalibPara &B) {
    // Slots from Degree upwards are not in use and may differ without making the records
    // different.
    if (A.Degree != B.Degree || !Near(A.Slope, B.Slope)) return false;
    for (std::size_t i = 0; i < A.Degree; ++i)
        if (!Near(A.Coefs[i], B.Coefs[i])) return false;
    return true;
}

// The sizes must be compared first: this form of std::equal takes no end for the second range and
// would read past a shorter one.
bool Same(const kv::TAICCalib &A, const kv::TAICCalib &B) {
    return A.UnitIndex == B.UnitIndex && A.Coefs.size() == B.Coefs.size() &&
           std::equal(A.Coefs.begin(), A.Coefs.end(), B.Coefs.begin(),
                      [](double a, double b) { return Near(a, b); });
}

// Rounding to thousandths moves a value by at most 0.0005, and 1e-9 absorbs floating-point error.
// A file's 1.0004 matches a block's 1.000, while 1.0006 does not.
bool Same(const kv::TRRCCalib &A, const kv::TRRCCalib &B) {
    return A.Coefs.size() == B.Coefs.size() &&
           std::equal(A.Coefs.begin(), A.Coefs.end(), B.Coefs.begin(),
                      [](double a, double b) { return std::abs(a - b) <= 0.0005 + 1e-9; });
}

// A model that keeps its calibration in the device loads the device's
// record; the file's copy serves only where the device holds none. True when
// the file holds another record, which came from a different calibration
// (an edit whose device write failed, or a device calibrated with another
// computer).
template <class Record>
bool Reconcile(Record &Device, const Record &File, const char *What,
               std::vector<std::string> &Problems) {
    if (!Device.Valid) {
        // After this the record in use is the file's own, so there is no difference to report and
        // no reason to rewrite the file.
        FallBack(Device, File, What, Problems);
        return false;
    }
    return File.Valid && !Same(Device, File);
}

// "wavelength", "wavelength and ETC", "wavelength, RRC and AIC".
std::string JoinedNames(const std::vector<std::string> &Names) {
    std::string text;
    for (std::size_t i = 0; i < Names.size(); ++i) {
        // The last name gets " and ", the ones between a comma: with three names, i = 1 adds ", "
        // and i = 2 adds " and ".
        if (i > 0) text += i + 1 == Names.size() ? " and " : ", ";
        text += Names[i];
    }
    return text;
}

// Whether File exists; nothing when that cannot be told (a folder that
// cannot be searched), so that a file that might exist is never replaced.
std::optional<bool> FilePresent(const fs::path &File, std::vector<std::string> &Problems) {
    std::error_code ec;
    const bool present = fs::exists(File, ec);
    // exists() also returns false on an error, so ec has to be tested before the answer is
    // believed. A file that is merely absent sets no error.
    if (ec) {
        Problems.push_back("Cannot tell whether " + File.string() + " exists: " + ec.message());
        return std::nullopt;
    }
    return present;
}

// The file as it was before a save whose device step has not finished.
fs::path BeforeSaveName(const fs::path &File) {
    fs::path name = File;
    // The suffix is appended to the full name, so the copy lies beside the file and keeps its
    // extension within the name.
    name += ".before-save";
    return name;
}

} // namespace

// Eeprom may be null only for a model without blocks. LoadBlocks and the block writers dereference
// Eeprom_ without a test and rely on this check, together with UsesBlocks or the same two flags in
// Save.
CalibrationStore::CalibrationStore(CalibrationDevice Device, EepromPageAccess *Eeprom)
    : Device_(std::move(Device)), Eeprom_(Eeprom) {
    if (Device_.EepromCalibration && Device_.CarriesBlocks && !Eeprom_)
        throw std::invalid_argument("A model with EEPROM calibration needs access to its EEPROM");
}

bool CalibrationStore::UsesBlocks() const {
    return Device_.EepromCalibration && Device_.CarriesBlocks;
}

fs::path CalibrationStore::FileName() const {
    // An empty path stands for "no folder". Callers must test for it before they touch the file
    // system.
    if (Device_.DeviceDir.empty()) return {};
    return kv::ResolveFileNoCase(Device_.DeviceDir, CalibrationFileName);
}

LoadedCalibration CalibrationStore::Load() {
    LoadedCalibration result;
    // A negative slice count is raised to 0 first, because its cast to size_t would ask for a huge
    // vector.
    result.Calibration.Slices.resize(static_cast<std::size_t>(std::max(Device_.SliceCount, 0)));
    const fs::path file = FileName();
    if (file.empty()) {
        // With an empty name CreateFile still gathers the calibration from blocks and legacy
        // inputs, but stops before it writes.
        CreateFile(file, result);
    } else if (const auto present = FilePresent(file, result.Problems)) {
        if (*present)
            ReadFile(file, result);
        else
            CreateFile(file, result);
    } else if (UsesBlocks() && !result.Calibration.Slices.empty()) {
        // Whether the file exists is unknown here, so it is neither read nor created. The device's
        // blocks do not depend on it and still give slice 1 its calibration.
        result.Calibration.Slices[0] = {WholeSensorGeometry(Device_.Sensor),
                                        LoadBlocks(result.Problems)};
    }
    return result;
}

void CalibrationStore::DropUnsoundAxis(TWavCalibPara &Para, const char *Source,
                                       std::vector<std::string> &Problems) const {
    if (!Para.Valid) return;
    if (const std::string Problem = WavelengthProblem(Para, Device_.Sensor.PixelCount);
        !Problem.empty()) {
        // Clearing the mark, rather than failing the load, lets the next source step in: the
        // file's copy in ReadFile or the legacy inputs in CreateFile.
        Para.Valid = 0;
        Problems.push_back(std::string(Source) + " is refused: " + Problem);
    }
}

// Records that cannot be used come back with Valid unset, and the caller fills those gaps. The
// wavelength block gets a further test here, as its coefficients must give a rising axis on this
// sensor.
kv::TSpectrometerProperty CalibrationStore::LoadBlocks(std::vector<std::string> &Problems) {
    kv::TSpectrometerProperty para;
    const std::int32_t pixels = Device_.Sensor.PixelCount;
    para.WavCalPara = LoadWavelengthBlock(*Eeprom_, Problems);
    DropUnsoundAxis(para.WavCalPara, "The device's wavelength block", Problems);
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
    // One reading serves two records: the wavelength calibration and the unit for the legacy AIC
    // values further down. It is skipped when both records are already valid.
    if (!Device_.AppDataDir.empty() && (!Para.WavCalPara.Valid || !Para.AICCalPara.Valid))
        paraIni = ReadLegacyWavelength(Device_.AppDataDir, Device_.Name, Problems);
    if (!Para.WavCalPara.Valid) {
        Para.WavCalPara = paraIni.Wavelength;
        DropUnsoundAxis(Para.WavCalPara, "The wavelength calibration of Para.Ini", Problems);
    }
    // The ETC and AIC inputs are looked up in the device's folder, so without one only the
    // wavelength can be filled.
    if (Device_.DeviceDir.empty()) return;
    if (!Para.ETCCalPara.Valid) Para.ETCCalPara = ReadLegacyEtc(Device_.DeviceDir, Problems);
    if (!Para.AICCalPara.Valid)
        Para.AICCalPara =
            ReadLegacyAic(Device_.DeviceDir, Device_.Sensor.PixelCount, paraIni.AicUnit, Problems);
}

void CalibrationStore::CreateFile(const fs::path &File, LoadedCalibration &Result) {
    std::vector<SliceCalibration> &slices = Result.Calibration.Slices;
    // The new file is written with these one-row bands. For a model with blocks, slice 1 gets the
    // whole sensor in memory, here and again in ReadFile, whatever band the file names.
    std::vector<SliceGeometry> geometries(slices.size(), DefaultSliceGeometry(Device_.Sensor));
    for (std::size_t i = 0; i < slices.size(); ++i) slices[i].Geometry = geometries[i];
    if (!slices.empty()) {
        SliceCalibration &first = slices[0];
        if (UsesBlocks()) {
            first.Geometry = WholeSensorGeometry(Device_.Sensor);
            first.Para = LoadBlocks(Result.Problems);
        }
        // This comes after the blocks, so legacy values fill only the records the device left
        // invalid. Other slices get none, as the legacy inputs are applied to slice 1 alone.
        FillFromLegacy(first.Para, Result.Problems);
    }
    if (File.empty()) {
        Result.Problems.push_back(
            "The device has no folder, so its calibration file is not created");
        return;
    }
    // A failed write costs only the file: the calibration gathered above stays in Result, and
    // FileCreated is not set.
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
    // On a file error doc stays empty and the loop below still runs, so a model with blocks gets
    // the device's calibration. Without doc the file is never rewritten.
    try {
        doc = CalibrationDocument::Read(File);
    } catch (const CalibrationFileError &e) {
        problems.push_back(std::string(e.what()) +
                           "; no calibration is loaded from the file, which is left as it is");
    }
    if (doc) {
        Result.Calibration.Version = doc->Version(problems);
        const std::optional<std::int32_t> sliceNum = doc->SliceNum(problems);
        // A different count is only reported. The loop follows the camera's count, so further
        // slices in the file are not read.
        if (sliceNum && *sliceNum != Device_.SliceCount)
            problems.push_back("SLICENUM is " + std::to_string(*sliceNum) + ", the camera has " +
                               std::to_string(Device_.SliceCount) + " slices");
    }
    std::vector<SliceCalibration> &slices = Result.Calibration.Slices;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const int slice = static_cast<int>(i) + 1;
        if (doc) slices[i] = doc->ReadSlice(slice, Device_.Sensor, problems);
        // Blocks exist for slice 1 alone; the other slices keep what the file gave them.
        if (slice != 1 || !UsesBlocks()) continue;
        // This must be a copy: para refers to the same record and is overwritten by LoadBlocks,
        // after which the file's values would be lost for the comparison.
        const kv::TSpectrometerProperty file = slices[i].Para;
        kv::TSpectrometerProperty &para = slices[i].Para;
        slices[i].Geometry = WholeSensorGeometry(Device_.Sensor);
        para = LoadBlocks(problems);
        std::vector<std::string> differing;
        const auto reconcile = [&](auto &Device, const auto &FileRecord, const char *What) {
            if (Reconcile(Device, FileRecord, What, problems)) differing.emplace_back(What);
        };
        // These calls must precede the table test. If the device has no ETC parameters, they put
        // the file's in para, and the file's table then fits by comparison with itself.
        reconcile(para.WavCalPara, file.WavCalPara, "wavelength");
        reconcile(para.ETCCalPara, file.ETCCalPara, "ETC");
        reconcile(para.RRCCalPara, file.RRCCalPara, "RRC");
        reconcile(para.AICCalPara, file.AICCalPara, "AIC");
        // The ETC table has no block: it belongs to the file's ETC parameters
        // and goes only with them, never with another calibration's. A save
        // that wrote the file but not the device (stopped, or the device
        // failed) kept the file before it, whose table goes with the
        // parameters the device still holds.
        const bool tableFits = !para.ETCCalPara.Valid ||
                               (file.ETCCalPara.Valid && Same(para.ETCCalPara, file.ETCCalPara));
        std::optional<kv::TETCCalibTable> earlier;
        if (tableFits) {
            para.ETCCalData = file.ETCCalData;
            std::error_code ec;
            // A leftover copy would also stop the next ETC save from making a fresh one, as Save
            // never replaces an existing copy.
            fs::remove(BeforeSaveName(File), ec); // nothing waits for the device
        } else if ((earlier = TableBeforeSave(File, para.ETCCalPara))) {
            // The table comes from the older file because its ETC parameters equal those in the
            // device, while the current file's do not.
            para.ETCCalData = *earlier;
        } else if (file.ETCCalData.Count > 0 && !file.ETCCalPara.Valid) {
            // This reports only a table without valid parameters of its own. If the file has valid
            // parameters that differ, "ETC" is in differing, and the rewrite below deals with the
            // table.
            problems.push_back(std::string("The ETC table in ") + File.string() +
                               " is not used: it belongs to no ETC parameters of the file, not "
                               "to the device's");
        }
        if (!differing.empty() && doc) {
            // Say the device's ETC degree is 2 and the file's is 3, with a table. tableFits is
            // false; a matching earlier copy gives FromBeforeSave, no such copy gives Drop. If
            // only the wavelength differs, the table fits and the result is None.
            const EtcTableFix fix = earlier ? EtcTableFix::FromBeforeSave
                                    : !tableFits && file.ETCCalData.Count > 0 ? EtcTableFix::Drop
                                                                              : EtcTableFix::None;
            BringFileInLine(File, *doc, differing, fix, Result);
        }
    }
}

std::optional<kv::TETCCalibTable>
CalibrationStore::TableBeforeSave(const fs::path &File, const TETCCalibPara &Para) const {
    const fs::path earlier = BeforeSaveName(File);
    std::error_code ec;
    // Without valid device parameters there is nothing to match a table against. An error from
    // exists() reads as "no copy", so the load goes on without it.
    if (!Para.Valid || !fs::exists(earlier, ec)) return std::nullopt;
    try {
        std::vector<std::string> ignored; // only a table of these very parameters is of use
        const SliceCalibration slice =
            CalibrationDocument::Read(earlier).ReadSlice(1, Device_.Sensor, ignored);
        const kv::TSpectrometerProperty &para = slice.Para;
        // The values must match, not just the mark: the copy may date from parameters the device
        // no longer holds.
        if (para.ETCCalPara.Valid && Same(para.ETCCalPara, Para) && para.ETCCalData.Count > 0)
            return para.ETCCalData;
    } catch (const std::exception &) {
        // Unreadable, it holds no table for them.
    }
    return std::nullopt;
}

// Expects slice 1 to be loaded already with the device's records, and Differing to hold at least
// one name. Writes only the named records into the file, so the rest of the document is kept.
void CalibrationStore::BringFileInLine(const fs::path &File, CalibrationDocument &Doc,
                                       const std::vector<std::string> &Differing, EtcTableFix Table,
                                       LoadedCalibration &Result) const {
    const SliceCalibration &loaded = Result.Calibration.Slices.front();
    const kv::TSpectrometerProperty &para = loaded.Para;
    const SliceGeometry geometry = loaded.Geometry.value_or(WholeSensorGeometry(Device_.Sensor));
    const std::int32_t pixels = Device_.Sensor.PixelCount;
    const bool one = Differing.size() == 1;
    const std::string what = JoinedNames(Differing) + (one ? " calibration" : " calibrations");
    // The text is built before the attempt because both outcomes report it; success adds further
    // sentences.
    std::string note = "The " + what + " in the device " + (one ? "differs" : "differ") +
                       " from the file " + File.string() + ". The device's " +
                       (one ? "is" : "are") +
                       " in use, as this model keeps its calibration in the device.";
    fs::path backup = File;
    backup += ".bak";
    try {
        // The names double as keys and must match the strings ReadFile passes to reconcile. One
        // spelled otherwise would be reported as differing but not written.
        for (const std::string &name : Differing) {
            if (name == "wavelength") Doc.WriteWavelength(1, geometry, para.WavCalPara);
            if (name == "ETC") Doc.WriteEtcParameters(1, geometry, para.ETCCalPara);
            if (name == "RRC") Doc.WriteRrc(1, geometry, para.RRCCalPara, pixels);
            if (name == "AIC") Doc.WriteAic(1, geometry, para.AICCalPara, pixels);
        }
        if (Table == EtcTableFix::Drop) Doc.RemoveEtcTable(1);
        if (Table == EtcTableFix::FromBeforeSave) Doc.WriteEtcTable(1, geometry, para.ETCCalData);
        // The edits so far exist only in memory, so this still copies the former file. If an edit
        // throws, an older backup survives; if the copy fails, the file is not touched. Each
        // successful copy replaces the previous backup.
        fs::copy_file(File, backup, fs::copy_options::overwrite_existing);
        Doc.Save(File);
    } catch (const std::exception &e) {
        Result.Problems.push_back("The calibration file " + File.string() +
                                  " still holds another " + what + " than the device: " + e.what());
        Result.Notes.push_back(std::move(note));
        // The earlier copy is not removed on this path, so the next load can find the table again
        // and retry.
        return;
    }
    note +=
        " The file now holds the device's too; the former file is kept as " + backup.string() + ".";
    if (Table == EtcTableFix::Drop)
        note += " Its ETC table belonged to its own ETC calibration and is left out.";
    if (Table == EtcTableFix::FromBeforeSave) {
        const fs::path earlier = BeforeSaveName(File);
        note += " The ETC table of the device's ETC calibration comes from " + earlier.string() +
                ", the file as it was before a save that did not reach the device.";
        std::error_code ec;
        // Removed only now that the saved file holds the table; before that it could be the last
        // place to have it.
        fs::remove(earlier, ec);
    }
    Result.Notes.push_back(std::move(note));
}

// The shared path of the public saves. Section edits the document that was read, Block writes the
// EEPROM, and a null Block means the record has none. RecordProblem is worked out by the caller,
// and a faulty record changes neither file nor device. A failed file step does not prevent the
// device step, so callers must look at both results.
template <class WriteSection, class WriteBlock>
SaveResult CalibrationStore::Save(int Slice, const std::string &RecordProblem, WriteSection Section,
                                  const WriteBlock *Block, bool DeviceReady, bool EtcRecord) {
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
    // Until an ETC block reaches the device, the file before the first such
    // save holds the ETC parameters the device holds, with their table.
    const bool keepsEtc = EtcRecord && UsesBlocks() && Slice == 1 && !file.empty();
    if (file.empty()) {
        result.Problems.push_back("The device has no folder, so there is no calibration file");
    } else if (const auto present = FilePresent(file, result.Problems); present && !*present) {
        result.Problems.push_back("The calibration file " + file.string() + " does not exist");
    } else if (present) {
        try {
            CalibrationDocument doc = CalibrationDocument::Read(file);
            std::error_code ec;
            // The copy is taken before Section changes doc, and an existing one is kept. Say file
            // and device hold P1 and the saves of P2 and P3 both fail at the device: the copy made
            // before P2 still holds P1, as the device does. Replacing it before P3 would store P2
            // and lose P1's table.
            if (keepsEtc && !fs::exists(BeforeSaveName(file), ec)) doc.Save(BeforeSaveName(file));
            Section(doc);
            doc.Save(file);
            result.FileWritten = true;
        } catch (const std::exception &e) {
            result.Problems.push_back(e.what());
        }
    }

    // With no block to write, the EEPROM step keeps its initial value, and the file step alone
    // decides the result.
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
            std::error_code ec;
            if (keepsEtc) fs::remove(BeforeSaveName(file), ec); // file and device agree again
        } catch (const std::exception &e) {
            // The earlier copy stays in place here, so the next load can still pair the device's
            // old ETC parameters with their table.
            result.Eeprom = EepromStep::Failed;
            result.Problems.push_back(e.what());
        }
    }
    return result;
}

SaveResult CalibrationStore::SaveWavelength(int Slice, const SliceGeometry &Geometry,
                                            const TWavCalibPara &Para, bool DeviceReady) {
    // The block is built inside the call, within Save's try, so an error in building it is
    // reported as a failed EEPROM step. Capturing by reference holds, because Save runs the lambda
    // before it returns.
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, WavelengthBlock, BuildWavelengthBlock(Para, TodayBlockDate()));
    };
    return Save(
        Slice, WavelengthProblem(Para, Device_.Sensor.PixelCount),
        [&](CalibrationDocument &doc) { doc.WriteWavelength(Slice, Geometry, Para); }, &block,
        DeviceReady);
}

SaveResult CalibrationStore::SaveEtcParameters(int Slice, const SliceGeometry &Geometry,
                                               const TETCCalibPara &Para, bool DeviceReady) {
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, EtcBlock, BuildEtcBlock(Para, TodayBlockDate()));
    };
    // The final true marks an ETC record, which makes Save keep the file's earlier state until the
    // block is written.
    return Save(
        Slice, EtcParametersProblem(Para),
        [&](CalibrationDocument &doc) { doc.WriteEtcParameters(Slice, Geometry, Para); }, &block,
        DeviceReady, true);
}

SaveResult CalibrationStore::SaveEtcTable(int Slice, const SliceGeometry &Geometry,
                                          const kv::TETCCalibTable &Table) {
    using NoBlock = void (*)();
    // Save needs some callable type to deduce WriteBlock; the null pointer of that type makes it
    // stop after the file step. No earlier copy is made, since the ETC parameters do not change.
    return Save(
        Slice, EtcTableProblem(Table),
        [&](CalibrationDocument &doc) { doc.WriteEtcTable(Slice, Geometry, Table); },
        static_cast<const NoBlock *>(nullptr), false);
}

SaveResult CalibrationStore::SaveEtc(int Slice, const SliceGeometry &Geometry,
                                     const TETCCalibPara &Para, const kv::TETCCalibTable &Table,
                                     bool DeviceReady) {
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, EtcBlock, BuildEtcBlock(Para, TodayBlockDate()));
    };
    std::string problem = EtcParametersProblem(Para);
    // The table is checked only once the parameters pass, so the caller sees one problem at a
    // time, and either one stops the whole save.
    if (problem.empty()) problem = EtcTableProblem(Table);
    // Both sections go into one document and one file write, so new parameters are not stored
    // beside the former table. Only the parameters go to the EEPROM.
    return Save(
        Slice, problem,
        [&](CalibrationDocument &doc) {
            doc.WriteEtcParameters(Slice, Geometry, Para);
            doc.WriteEtcTable(Slice, Geometry, Table);
        },
        &block, DeviceReady, true);
}

SaveResult CalibrationStore::SaveRrc(int Slice, const SliceGeometry &Geometry,
                                     const kv::TRRCCalib &Para, bool DeviceReady) {
    const std::int32_t pixels = Device_.Sensor.PixelCount;
    const auto block = [&] {
        WriteEepromBlock(*Eeprom_, RrcBlock, BuildRrcBlock(Para, pixels, TodayBlockDate()));
    };
    // RrcProblem has compared the coefficient count with pixels before either writer runs. The
    // block rounds to thousandths, so a later load compares file and block with the wider RRC
    // tolerance.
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
    // The check also covers the unit index, so neither the file nor the block receives one beyond
    // the known units.
    return Save(
        Slice, AicProblem(Para, pixels),
        [&](CalibrationDocument &doc) { doc.WriteAic(Slice, Geometry, Para, pixels); }, &block,
        DeviceReady);
}

} // namespace quellan
