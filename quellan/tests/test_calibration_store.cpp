// One camera's calibration store: the first start with and without legacy
// inputs, saving and loading again, damaged files, and the models that keep
// their calibration in an (in-memory) EEPROM.
#include "calibration_samples.h"
#include "calibration_store.h"
#include "kv_text_files.h"
#include "memory_eeprom.h"
#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quellan {
namespace {

namespace fs = std::filesystem;
using test::ExpectSame;
using test::MemoryEeprom;
using test::SampleAic;
using test::SampleEtc;
using test::SampleRrc;
using test::SampleTable;
using test::SampleWavelength;
using test::SmallSensor;

const fs::path DataDir = QUELLAN_TEST_DATA_DIR;

class CalibrationStoreTest : public ::testing::Test {
  protected:
    CalibrationStoreTest() { fs::create_directories(DeviceDir); }

    CalibrationDevice Device(bool Eeprom = false, bool Carries = true) const {
        return {"LYN-2048E_13-0001", AppData, DeviceDir, SmallSensor, 1, Eeprom, Carries};
    }

    fs::path File() const { return DeviceDir / "CalibrationPara.xml"; }
    std::string FileText() const { return kv::ReadFileBytes(File()); }

    void WriteLegacyInputs(const std::string &A0) const {
        kv::WriteFileAtomically(AppData / "para.ini",
                                "[COMMON]\r\nyaxis_unit_0=1\r\n[LYN-2048E_13-0001]\r\ncoefs_a0=" +
                                    A0 + "\r\ncoefs_a1=0.5\r\ncoefs_b0=-2\r\n");
        kv::WriteFileAtomically(DeviceDir / "etc.cal",
                                "[COMMON]\r\nMaxiumET=2000\r\nMaxiumCCDOP=60000\r\nA0=0.25\r\n");
        kv::WriteFileAtomically(DeviceDir / "AIC.cal", "1\r\n2\r\n3\r\n4\r\n");
    }

    // Every record saved on slice 1 of a store whose file exists.
    static void SaveAll(CalibrationStore &Store, bool DeviceReady) {
        const SliceGeometry band = DefaultSliceGeometry(SmallSensor);
        EXPECT_TRUE(Store.SaveWavelength(1, band, SampleWavelength(), DeviceReady).Saved());
        EXPECT_TRUE(Store.SaveEtcParameters(1, band, SampleEtc(), DeviceReady).Saved());
        EXPECT_TRUE(Store.SaveEtcTable(1, band, SampleTable()).Saved());
        EXPECT_TRUE(Store.SaveRrc(1, band, SampleRrc(), DeviceReady).Saved());
        EXPECT_TRUE(Store.SaveAic(1, band, SampleAic(), DeviceReady).Saved());
    }

    static kv::TSpectrometerProperty Saved() {
        return {SampleWavelength(), SampleEtc(), SampleTable(), SampleRrc(), SampleAic()};
    }

    kv::test::TempFolder Dir;
    fs::path AppData = Dir / "AppData";
    fs::path DeviceDir = AppData / "LYN-2048E_13-0001";
};

TEST_F(CalibrationStoreTest, FirstStartWithoutLegacyInputsWritesTheBareFile) {
    CalibrationStore store(Device(), nullptr);
    const LoadedCalibration loaded = store.Load();
    EXPECT_TRUE(loaded.FileCreated);
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_EQ(FileText(), kv::ReadFileBytes(DataDir / "first_start_CalibrationPara.xml"));
    EXPECT_EQ(loaded.Calibration.Version, VersionNotRead);
    ASSERT_EQ(loaded.Calibration.Slices.size(), 1u);
    const SliceCalibration &slice = loaded.Calibration.Slices[0];
    EXPECT_EQ(slice.Geometry, DefaultSliceGeometry(SmallSensor));
    EXPECT_FALSE(slice.Para.WavCalPara.Valid || slice.Para.ETCCalPara.Valid ||
                 slice.Para.AICCalPara.Valid || slice.Para.RRCCalPara.Valid);
}

TEST_F(CalibrationStoreTest, FirstStartTakesTheLegacyInputsIntoTheFile) {
    WriteLegacyInputs("320.5");
    const LoadedCalibration first = CalibrationStore(Device(), nullptr).Load();
    const kv::TSpectrometerProperty &para = first.Calibration.Slices[0].Para;
    EXPECT_EQ(para.WavCalPara.Valid, 1);
    EXPECT_EQ(para.WavCalPara.A[0], 320.5);
    EXPECT_EQ(para.ETCCalPara.Valid, 1);
    EXPECT_EQ(para.ETCCalPara.Slope, 30);
    EXPECT_TRUE(para.AICCalPara.Valid);
    EXPECT_EQ(para.AICCalPara.UnitIndex, 1);
    const std::string text = FileText();
    EXPECT_NE(text.find("<coefs_a0>320.5</coefs_a0>"), std::string::npos);
    EXPECT_NE(text.find("<ETC>"), std::string::npos);
    EXPECT_NE(text.find("<AIC>"), std::string::npos);
    EXPECT_EQ(text.find("<RRC>"), std::string::npos);
    if (test::HaveXmllint()) {
        EXPECT_TRUE(test::XmllintAccepts(File()));
    }

    const LoadedCalibration again = CalibrationStore(Device(), nullptr).Load();
    EXPECT_EQ(again.Calibration.Version, (CalibVersion{1, 1, 1}));
    EXPECT_TRUE(again.Problems.empty());
    ExpectSame(para, again.Calibration.Slices[0].Para);
    EXPECT_EQ(FileText(), text);
}

TEST_F(CalibrationStoreTest, LegacyWavelengthWithA0OfOneIsNotSaved) {
    WriteLegacyInputs("1");
    const LoadedCalibration loaded = CalibrationStore(Device(), nullptr).Load();
    EXPECT_EQ(loaded.Calibration.Slices[0].Para.WavCalPara.Valid, 0);
    EXPECT_EQ(FileText().find("<WAVELENGTH>"), std::string::npos);
}

TEST_F(CalibrationStoreTest, SaveAndRestartReturnTheSameCalibration) {
    CalibrationStore store(Device(), nullptr);
    store.Load();
    SaveAll(store, false);
    const LoadedCalibration loaded = CalibrationStore(Device(), nullptr).Load();
    EXPECT_TRUE(loaded.Problems.empty());
    EXPECT_FALSE(loaded.FileCreated);
    EXPECT_EQ(loaded.Calibration.Slices[0].Geometry, DefaultSliceGeometry(SmallSensor));
    ExpectSame(Saved(), loaded.Calibration.Slices[0].Para);
}

TEST_F(CalibrationStoreTest, FileIsFoundWhateverTheCaseOfItsName) {
    CalibrationStore(Device(), nullptr).Load();
    fs::rename(File(), DeviceDir / "calibrationpara.XML");
    CalibrationStore store(Device(), nullptr);
    EXPECT_EQ(store.FileName(), DeviceDir / "calibrationpara.XML");
    EXPECT_TRUE(
        store.SaveWavelength(1, DefaultSliceGeometry(SmallSensor), SampleWavelength(), false)
            .Saved());
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(CalibrationStoreTest, DamagedFileIsNeverRewritten) {
    CalibrationStore store(Device(), nullptr);
    store.Load();
    SaveAll(store, false);
    const std::string good = FileText();
    const std::string truncated = good.substr(0, good.size() / 2);
    const std::string entity = [&] {
        std::string text = good;
        text.replace(text.find("  ]>"), 4, "<!ENTITY x SYSTEM \"/etc/hostname\">\r\n  ]>");
        text.replace(text.find("<VER>1.1.1</VER>"), 16, "<VER>&x;</VER>");
        return text;
    }();
    for (const std::string &damaged : {truncated, entity}) {
        kv::WriteFileAtomically(File(), damaged);
        const LoadedCalibration loaded = store.Load();
        EXPECT_FALSE(loaded.FileCreated);
        EXPECT_FALSE(loaded.Problems.empty());
        EXPECT_EQ(loaded.Calibration.Version, VersionNotRead);
        EXPECT_FALSE(loaded.Calibration.Slices[0].Geometry);
        EXPECT_FALSE(loaded.Calibration.Slices[0].Para.WavCalPara.Valid);
        const SaveResult save =
            store.SaveWavelength(1, DefaultSliceGeometry(SmallSensor), SampleWavelength(), false);
        EXPECT_FALSE(save.Saved());
        EXPECT_FALSE(save.Problems.empty());
        EXPECT_EQ(FileText(), damaged);
    }
}

TEST_F(CalibrationStoreTest, InfiniteValueLosesOnlyItsSection) {
    CalibrationStore store(Device(), nullptr);
    store.Load();
    SaveAll(store, false);
    std::string text = FileText();
    text.replace(text.find("<p>0.002</p>"), 12, "<p>INF</p>");
    kv::WriteFileAtomically(File(), text);
    const LoadedCalibration loaded = store.Load();
    const kv::TSpectrometerProperty &para = loaded.Calibration.Slices[0].Para;
    EXPECT_EQ(loaded.Problems.size(), 1u);
    EXPECT_FALSE(para.AICCalPara.Valid);
    EXPECT_EQ(para.WavCalPara.Valid, 1);
    EXPECT_EQ(para.ETCCalPara.Valid, 1);
    EXPECT_EQ(para.ETCCalData.Count, 3);
    EXPECT_EQ(FileText(), text);
}

TEST_F(CalibrationStoreTest, SliceCountOfTheFileDiffersButSliceOneLoads) {
    CalibrationStore store(Device(), nullptr);
    store.Load();
    SaveAll(store, false);
    std::string text = FileText();
    text.replace(text.find("<SLICENUM>1<"), 12, "<SLICENUM>2<");
    kv::WriteFileAtomically(File(), text);
    const LoadedCalibration loaded = store.Load();
    EXPECT_EQ(loaded.Problems.size(), 1u);
    ExpectSame(Saved(), loaded.Calibration.Slices[0].Para);
}

TEST_F(CalibrationStoreTest, SavesThatAreRefusedWriteNothing) {
    CalibrationStore store(Device(), nullptr);
    store.Load();
    const std::string before = FileText();
    const SliceGeometry band = DefaultSliceGeometry(SmallSensor);
    kv::TAICCalib shortAic = SampleAic();
    shortAic.Coefs.pop_back();
    const SaveResult results[] = {
        store.SaveWavelength(2, band, SampleWavelength(), true),
        store.SaveWavelength(0, band, SampleWavelength(), true),
        store.SaveAic(1, band, shortAic, true),
        store.SaveEtcTable(1, band, kv::TETCCalibTable{}),
    };
    for (const SaveResult &r : results) {
        EXPECT_FALSE(r.Saved());
        EXPECT_FALSE(r.FileWritten);
        EXPECT_EQ(r.Problems.size(), 1u);
    }
    EXPECT_EQ(FileText(), before);
}

TEST_F(CalibrationStoreTest, SaveNeedsTheFile) {
    CalibrationStore store(Device(), nullptr);
    const SaveResult r =
        store.SaveWavelength(1, DefaultSliceGeometry(SmallSensor), SampleWavelength(), true);
    EXPECT_FALSE(r.Saved());
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(CalibrationStoreTest, WithoutDeviceFolderLegacyValuesStillApply) {
    WriteLegacyInputs("320.5");
    CalibrationDevice device = Device();
    device.DeviceDir.clear();
    CalibrationStore store(device, nullptr);
    EXPECT_TRUE(store.FileName().empty());
    const LoadedCalibration loaded = store.Load();
    EXPECT_FALSE(loaded.FileCreated);
    EXPECT_EQ(loaded.Calibration.Slices[0].Para.WavCalPara.A[0], 320.5);
    EXPECT_FALSE(loaded.Calibration.Slices[0].Para.ETCCalPara.Valid); // its folder is unknown
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(
        store.SaveWavelength(1, DefaultSliceGeometry(SmallSensor), SampleWavelength(), true)
            .Saved());
}

// ---- Models that keep their calibration in the device. ----

TEST_F(CalibrationStoreTest, EepromModelNeedsItsEeprom) {
    EXPECT_THROW(CalibrationStore(Device(true), nullptr), std::invalid_argument);
    EXPECT_NO_THROW(CalibrationStore(Device(true, false), nullptr));
}

TEST_F(CalibrationStoreTest, EepromModelFirstStartLoadsTheBlocksIntoTheFile) {
    MemoryEeprom eeprom;
    const BlockDate date{18, 1, 2};
    eeprom.Put(WavelengthBlock.Address, BuildWavelengthBlock(SampleWavelength(), date));
    eeprom.Put(EtcBlock.Address, BuildEtcBlock(SampleEtc(), date));
    eeprom.Put(RrcBlock.Address, BuildRrcBlock(SampleRrc(), 4, date));
    WriteLegacyInputs("500"); // the wavelength and ETC blocks win; AIC comes from AIC.cal

    const LoadedCalibration loaded = CalibrationStore(Device(true), &eeprom).Load();
    const kv::TSpectrometerProperty &para = loaded.Calibration.Slices[0].Para;
    ExpectSame(SampleWavelength(), para.WavCalPara);
    ExpectSame(SampleEtc(), para.ETCCalPara);
    EXPECT_EQ(para.RRCCalPara.Coefs, SampleRrc().Coefs);
    EXPECT_TRUE(para.AICCalPara.Valid);
    EXPECT_EQ(para.AICCalPara.Coefs, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(loaded.Calibration.Slices[0].Geometry, WholeSensorGeometry(SmallSensor));
    EXPECT_TRUE(eeprom.Writes.empty()); // legacy values never reach the EEPROM

    const LoadedCalibration again = CalibrationStore(Device(true, false), nullptr).Load();
    ExpectSame(para, again.Calibration.Slices[0].Para); // the file holds them all
}

TEST_F(CalibrationStoreTest, EepromModelKeepsItsCalibrationAcrossARestart) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true), &eeprom);
    store.Load();
    SaveAll(store, true);
    std::vector<std::string> problems;
    ExpectSame(SampleWavelength(), LoadWavelengthBlock(eeprom, problems));

    const LoadedCalibration loaded = CalibrationStore(Device(true), &eeprom).Load();
    EXPECT_TRUE(loaded.Problems.empty());
    ExpectSame(Saved(), loaded.Calibration.Slices[0].Para); // the table from the file
}

TEST_F(CalibrationStoreTest, DamagedBlockFallsBackToTheFileCopy) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true), &eeprom);
    store.Load();
    SaveAll(store, true);
    eeprom.Bytes[WavelengthBlock.Address + 5] ^= 0x04;
    eeprom.FailReadAt.insert(AicBlock.Address + 500 * 32);
    const LoadedCalibration loaded = store.Load();
    ExpectSame(Saved(), loaded.Calibration.Slices[0].Para);
    EXPECT_EQ(loaded.Problems.size(), 4u); // two damaged blocks, two fallbacks
}

TEST_F(CalibrationStoreTest, EepromModelLoadsItsBlocksEvenWhenTheFileIsDamaged) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true), &eeprom);
    store.Load();
    SaveAll(store, true);
    const std::string truncated = FileText().substr(0, 1000);
    kv::WriteFileAtomically(File(), truncated);
    const LoadedCalibration loaded = store.Load();
    const kv::TSpectrometerProperty &para = loaded.Calibration.Slices[0].Para;
    ExpectSame(SampleWavelength(), para.WavCalPara);
    EXPECT_TRUE(para.AICCalPara.Valid);
    EXPECT_EQ(para.ETCCalData.Count, 0); // the table lives in the file only
    EXPECT_EQ(FileText(), truncated);
}

TEST_F(CalibrationStoreTest, BlockIsWrittenOnlyForAReadyDevice) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true), &eeprom);
    store.Load();
    const SaveResult r =
        store.SaveWavelength(1, DefaultSliceGeometry(SmallSensor), SampleWavelength(), false);
    EXPECT_TRUE(r.FileWritten);
    EXPECT_EQ(r.Eeprom, EepromStep::NotReady);
    EXPECT_FALSE(r.Saved());
    EXPECT_TRUE(eeprom.Writes.empty());
}

TEST_F(CalibrationStoreTest, FailedPageWriteIsReportedAndTheFileCopyStands) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true), &eeprom);
    store.Load();
    SaveAll(store, true);
    kv::TAICCalib changed = SampleAic();
    changed.Coefs[3] = 7;
    eeprom.FailWriteAt.insert(AicBlock.Address + 900 * 32);
    const SaveResult r = store.SaveAic(1, DefaultSliceGeometry(SmallSensor), changed, true);
    EXPECT_TRUE(r.FileWritten);
    EXPECT_EQ(r.Eeprom, EepromStep::Failed);
    EXPECT_FALSE(r.Saved());
    eeprom.FailWriteAt.clear();
    const LoadedCalibration loaded = store.Load();
    EXPECT_EQ(loaded.Calibration.Slices[0].Para.AICCalPara.Coefs, changed.Coefs);
}

TEST_F(CalibrationStoreTest, ModelWithoutBlocksNeverTouchesTheEeprom) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true, false), &eeprom);
    store.Load();
    const SaveResult r =
        store.SaveWavelength(1, DefaultSliceGeometry(SmallSensor), SampleWavelength(), true);
    EXPECT_TRUE(r.FileWritten);
    EXPECT_EQ(r.Eeprom, EepromStep::NotCarried);
    EXPECT_FALSE(r.Saved());
    EXPECT_EQ(store.Load().Calibration.Slices[0].Para.WavCalPara.A[0], 320.5);
    EXPECT_TRUE(eeprom.Reads.empty());
    EXPECT_TRUE(eeprom.Writes.empty());
}

TEST_F(CalibrationStoreTest, TableHasNoBlock) {
    MemoryEeprom eeprom;
    CalibrationStore store(Device(true), &eeprom);
    store.Load();
    const SaveResult r = store.SaveEtcTable(1, DefaultSliceGeometry(SmallSensor), SampleTable());
    EXPECT_TRUE(r.Saved());
    EXPECT_EQ(r.Eeprom, EepromStep::NotUsed);
    EXPECT_TRUE(eeprom.Writes.empty());
}

// An ETC save whose block does not reach the device (a page the device
// refuses; a program stopped during the write leaves the same) leaves the
// file new. A device whose former block is whole brings its parameters with
// their own table, from the file kept before the save, and the note says so
// (the new calibration stays in the ".bak"); a block left half written is
// damaged, and the file's new calibration loads whole.
TEST_F(CalibrationStoreTest, EtcSaveThatMissesTheDeviceLoadsOneWholeCalibration) {
    const SliceGeometry band = DefaultSliceGeometry(SmallSensor);
    const fs::path before = DeviceDir / "CalibrationPara.xml.before-save";
    TETCCalibPara next = SampleEtc();
    next.Slope = 41;
    next.Coefs[0] = 0.75; // on the block's first page
    const kv::TETCCalibTable nextTable{3, {111.25, 222, 444}, {10, 20, 40}};
    struct Case {
        std::uint32_t RefusedPage;
        bool DeviceKeepsItsOwn;
    } cases[] = {{0, true}, {3, false}};
    for (const Case &c : cases) {
        fs::remove_all(DeviceDir);
        fs::create_directories(DeviceDir);
        MemoryEeprom eeprom;
        CalibrationStore store(Device(true), &eeprom);
        store.Load();
        ASSERT_TRUE(store.SaveEtc(1, band, SampleEtc(), SampleTable(), true).Saved());
        EXPECT_FALSE(fs::exists(before)) << "file and device agree";
        eeprom.FailWriteAt.insert(EtcBlock.Address + c.RefusedPage * 32);
        const SaveResult r = store.SaveEtc(1, band, next, nextTable, true);
        EXPECT_TRUE(r.FileWritten);
        EXPECT_EQ(r.Eeprom, EepromStep::Failed);
        EXPECT_TRUE(fs::exists(before));
        eeprom.FailWriteAt.clear();

        const LoadedCalibration loaded = CalibrationStore(Device(true), &eeprom).Load();
        const kv::TSpectrometerProperty &para = loaded.Calibration.Slices[0].Para;
        const kv::TETCCalibTable &table = c.DeviceKeepsItsOwn ? SampleTable() : nextTable;
        ExpectSame(c.DeviceKeepsItsOwn ? SampleEtc() : next, para.ETCCalPara);
        EXPECT_EQ(para.ETCCalData.Outputs, table.Outputs) << c.RefusedPage;
        EXPECT_EQ(para.ETCCalData.ExposureTimes, table.ExposureTimes);
        if (c.DeviceKeepsItsOwn) {
            ASSERT_EQ(loaded.Notes.size(), 1u);
            EXPECT_NE(loaded.Notes[0].find("The ETC calibration in the device differs"),
                      std::string::npos);
            EXPECT_NE(loaded.Notes[0].find("comes from " + before.string()), std::string::npos)
                << loaded.Notes[0];
            EXPECT_FALSE(fs::exists(before));
            const std::string file = FileText();
            EXPECT_NE(file.find(">100.5,10<"), std::string::npos) << file;
            EXPECT_EQ(file.find(">111.25,10<"), std::string::npos) << file;
            EXPECT_NE(kv::ReadFileBytes(DeviceDir / "CalibrationPara.xml.bak").find(">111.25,10<"),
                      std::string::npos);
        } else {
            EXPECT_TRUE(loaded.Notes.empty());
            const std::string problems = [&] {
                std::string all;
                for (const std::string &p : loaded.Problems) all += p + "\n";
                return all;
            }();
            EXPECT_NE(problems.find("The ETC calibration comes from the file's copy"),
                      std::string::npos)
                << problems;
        }
        // The next start loads the same, and the file and device agree on it.
        const LoadedCalibration again = CalibrationStore(Device(true), &eeprom).Load();
        EXPECT_TRUE(again.Notes.empty());
        EXPECT_EQ(again.Calibration.Slices[0].Para.ETCCalData.Outputs, table.Outputs);
    }
}

} // namespace
} // namespace quellan
