// Where one camera's calibration lives: its file "CalibrationPara.xml" and,
// for models that keep their calibration in the device, the EEPROM blocks.
// The camera loads through it when the engine starts and saves through it
// when a host saves a calibration.
//
// Loading never fails outward: whatever is sound loads, and the rest is
// described in Problems for the log.
//  - Without a file, the file is created once, with VER, SLICENUM and each
//    slice's geometry, and filled for slice 1: a model with blocks takes
//    every intact block; whatever is still missing comes from the legacy
//    inputs (Para.Ini, etc.cal, AIC.cal). Legacy values never go to the
//    EEPROM.
//  - With a file, each slice's geometry and sections load on their own. A
//    model with blocks loads slice 1 from its blocks, each missing or
//    damaged block falling back to the file's copy; a file copy that
//    differs from the block is never mixed in. Its ETC table (which has no
//    block) comes from the file only with the file's ETC parameters, that
//    is when they are the ones loaded. A file whose copies differ is then
//    brought in line with what was loaded, the former file kept beside it
//    as "CalibrationPara.xml.bak", and Notes says so: the next start loads
//    the same calibration from both.
//  - An ETC save of slice 1 on a model with blocks keeps the file as it
//    was in "CalibrationPara.xml.before-save" until its block is written.
//    Stopped or failed in between, the device holds the former ETC
//    parameters, and the next start takes their table from there.
#pragma once

#include "calibration.h"
#include "eeprom_blocks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quellan {

class CalibrationDocument;

struct CalibrationDevice {
    // Module name, "_", serial number, sanitised (kv::DeviceFolderName):
    // the section of Para.Ini and, made a valid XML name, the root element.
    std::string Name;
    std::filesystem::path AppDataDir; // holds Para.Ini
    // The device's folder; empty when there is none, and then no file is
    // read or written and no legacy input is read from it.
    std::filesystem::path DeviceDir;
    SensorSize Sensor;
    std::int32_t SliceCount = 0;
    bool EepromCalibration = false; // the model keeps its calibration in the device
    bool CarriesBlocks = false;     // DeviceCarriesCalibrationBlocks of its sensor type
};

// What became of the EEPROM step of a save.
enum class EepromStep {
    NotUsed,    // a model without EEPROM calibration, or the ETC table
    Written,    // written and read back intact
    NotCarried, // an EEPROM model whose device does not carry the blocks: refused
    NotReady,   // not slice 1, or the device is not active with the engine running
    Failed,     // the block could not be built, written or read back
};

struct SaveResult {
    bool FileWritten = false;
    EepromStep Eeprom = EepromStep::NotUsed;
    std::vector<std::string> Problems;
    // The file was written and so was the block where there is one.
    bool Saved() const {
        return FileWritten && (Eeprom == EepromStep::NotUsed || Eeprom == EepromStep::Written);
    }
};

struct LoadedCalibration {
    // Version stays VersionNotRead when no file was read (also when one was
    // just created). Slices holds SliceCount entries.
    DeviceCalibration Calibration;
    bool FileCreated = false;
    std::vector<std::string> Problems;
    // What the user should know though everything loaded as stored: which
    // copy is in use, and why.
    std::vector<std::string> Notes;
};

class CalibrationStore {
  public:
    // Eeprom reaches this device's EEPROM. It is used only when the model
    // keeps its calibration in the device and carries the blocks, and must
    // then be given (std::invalid_argument otherwise); it must outlive the
    // store.
    CalibrationStore(CalibrationDevice Device, EepromPageAccess *Eeprom);

    // DeviceDir's calibration file, found whatever the case of its name;
    // empty without a device folder.
    std::filesystem::path FileName() const;

    // At engine start.
    LoadedCalibration Load();

    // The save path of one record: a slice outside 1..SliceCount or a record
    // that fails its check in calibration.h is refused and nothing is
    // written. Otherwise the slice's section of the file is rewritten (the
    // file must exist), and then, for a model with EEPROM calibration, the
    // record's block is written when Slice is 1 and DeviceReady (the camera
    // is active and the engine runs). The file step and the EEPROM step are
    // each tried, whatever became of the other. Geometry is the slice's
    // current band, written with a SLICE that the file lacks.
    SaveResult SaveWavelength(int Slice, const SliceGeometry &Geometry, const TWavCalibPara &Para,
                              bool DeviceReady);
    SaveResult SaveEtcParameters(int Slice, const SliceGeometry &Geometry,
                                 const TETCCalibPara &Para, bool DeviceReady);
    // The ETC table has no block: the file only.
    SaveResult SaveEtcTable(int Slice, const SliceGeometry &Geometry,
                            const kv::TETCCalibTable &Table);
    // The parameters and their table in one write of the file (and the
    // parameters' block); either record refused refuses both.
    SaveResult SaveEtc(int Slice, const SliceGeometry &Geometry, const TETCCalibPara &Para,
                       const kv::TETCCalibTable &Table, bool DeviceReady);
    SaveResult SaveRrc(int Slice, const SliceGeometry &Geometry, const kv::TRRCCalib &Para,
                       bool DeviceReady);
    SaveResult SaveAic(int Slice, const SliceGeometry &Geometry, const kv::TAICCalib &Para,
                       bool DeviceReady);

  private:
    bool UsesBlocks() const;
    void CreateFile(const std::filesystem::path &File, LoadedCalibration &Result);
    void ReadFile(const std::filesystem::path &File, LoadedCalibration &Result);
    // What becomes of the file's ETC table when the file is brought in line.
    enum class EtcTableFix {
        None,
        Drop,           // it belongs to the file's own ETC parameters
        FromBeforeSave, // the loaded one, from the file kept before a save
    };
    // Rewrites the records named in Differing (and the ETC table as Table
    // says) with slice 1's loaded ones.
    void BringFileInLine(const std::filesystem::path &File, CalibrationDocument &Doc,
                         const std::vector<std::string> &Differing, EtcTableFix Table,
                         LoadedCalibration &Result) const;
    // The ETC table of Para in the file kept before a save, when that file
    // holds Para with a table.
    std::optional<kv::TETCCalibTable> TableBeforeSave(const std::filesystem::path &File,
                                                      const TETCCalibPara &Para) const;
    kv::TSpectrometerProperty LoadBlocks(std::vector<std::string> &Problems);
    void FillFromLegacy(kv::TSpectrometerProperty &Para, std::vector<std::string> &Problems) const;
    // Clears a wavelength record that gives no axis over the sensor.
    void DropUnsoundAxis(TWavCalibPara &Para, const char *Source,
                         std::vector<std::string> &Problems) const;

    template <class WriteSection, class WriteBlock>
    // EtcRecord: Block writes the ETC parameters.
    SaveResult Save(int Slice, const std::string &RecordProblem, WriteSection Section,
                    const WriteBlock *Block, bool DeviceReady, bool EtcRecord = false);

    CalibrationDevice Device_;
    EepromPageAccess *Eeprom_;
};

} // namespace quellan
