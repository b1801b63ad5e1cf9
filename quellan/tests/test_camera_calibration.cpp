// Cameras load their calibration when the engine starts and save what hosts
// hand them, over the fake engine: the file models, the models that keep
// their calibration in EEPROM blocks (each device's own), and the records a
// host hands in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibration_samples.h"
#include "eeprom_model_calibration.h"
#include "eeprom_model_images.h"
#include "host_records.h"
#include "kv_lparray.h"
#include "kv_text_files.h"
#include "manager_fixture.h"

namespace {

using namespace quellan;
using namespace quellan::test;
namespace fs = std::filesystem;

// Expected files are compared byte for byte with what the cameras write, so a change of layout or
// line ends in the writer needs a new expected file here.
const fs::path DataDir = QUELLAN_TEST_DATA_DIR;

// Module and serial number joined by an underscore, here LYN-3648_24030017, name the device
// folder, the section in the legacy ini and the root element of the calibration file. The literal
// texts in the tests below must change with these two.
const FakeFramegate::Device FileModel{"LYN-3648", "24030017"};
const FakeFramegate::Device EepromModel{"LYN-3648E", "EE-1"};
// An EEPROM model whose camera type holds firmware where the blocks would lie.
const FakeFramegate::Device EepromModelWithoutBlocks{"LYN-1024E", "EE-2"};

// A calibration for a 3648-pixel slice, other than the EEPROM model's.
kv::TSpectrometerProperty HostCalibration() {
    // The relative-response and AIC coefficients need one value per pixel. A vector of another
    // length is refused, as the AIC of 4 pixels shows further down.
    kv::TSpectrometerProperty para;
    para.WavCalPara = SampleWavelength();
    para.ETCCalPara = SampleEtc();
    para.ETCCalData = SampleTable();
    para.RRCCalPara = {true, std::vector<double>(EepromModelPixels, 1.25)};
    para.AICCalPara = {true, 2, std::vector<double>(EepromModelPixels, 0.004)};
    return para;
}

// A test opens devices, saves through a camera, restarts the manager and looks at what the slice
// loaded and what the file holds. The work folder and the fake link's EEPROM outlive a restart, so
// whatever comes back afterwards came from one of these two stores.
class CameraCalibration : public ManagerTest {
  protected:
    // Rebuilds the path by hand instead of asking the camera, so the tests also pin where the
    // folder lies.
    fs::path DeviceDir(const FakeFramegate::Device &Device) const {
        return Work.path() / "AppData" / (Device.ModuleNo + "_" + Device.SerialNo);
    }
    fs::path File(const FakeFramegate::Device &Device) const {
        return DeviceDir(Device) / "CalibrationPara.xml";
    }
    std::string FileText(const FakeFramegate::Device &Device) const {
        return kv::ReadFileBytes(File(Device));
    }
    // The count is taken before the manager lets its devices go, and the new start has to find as
    // many. A failed ASSERT leaves this helper but not the test that called it, so later failures
    // in that test may merely follow from this one.
    void Restart() {
        const std::int32_t Count = Manager.Count();
        ASSERT_EQ(Manager.UnInitDevice(), 1);
        ASSERT_EQ(Manager.InitDevice(0), Count);
    }
    // Hands out a reference to the slice's calibration, not a copy. Copy it to compare across a
    // save, and call this again after a restart, which starts the devices anew.
    const kv::TSpectrometerProperty &Loaded(std::int32_t Dev = 1) {
        return Manager.Camera(Dev)->Slice(1)->Calibration();
    }
    // Puts the blocks into the fake memory directly, past the link, so seeding does not show up in
    // EepromWrites. The copy overwrites in place and does not grow the memory, which must already
    // reach to the end of the image.
    void SeedModelImage(std::int32_t DeviceNo) {
        const BlockImage Image = EepromModelImage();
        std::copy(Image.begin(), Image.end(), Link.Eeprom(DeviceNo).begin() + EepromImageAddress);
    }
    // Every record on slice 1 of device Dev; the results in save order.
    std::vector<int> SaveAll(const kv::TSpectrometerProperty &Para, std::int32_t Dev = 1) {
        // A braced list is evaluated from left to right, so the saves run in the order written. As
        // arguments of an ordinary function call they could run in any order.
        TCamera &Cam = *Manager.Camera(Dev);
        return {Cam.SaveWavCalPara(1, Para.WavCalPara), Cam.SaveETCCalPara(1, Para.ETCCalPara),
                Cam.SaveETCCalData(1, Para.ETCCalData), Cam.SaveRRCCalPara(1, Para.RRCCalPara),
                Cam.SaveAICCalPara(1, Para.AICCalPara)};
    }
    // What a slice keeps: everything but the relative-response coefficients.
    static void ExpectApplied(const kv::TSpectrometerProperty &Expected,
                              const kv::TSpectrometerProperty &Actual) {
        ExpectSame(Expected.WavCalPara, Actual.WavCalPara);
        ExpectSame(Expected.ETCCalPara, Actual.ETCCalPara);
        ExpectSame(Expected.ETCCalData, Actual.ETCCalData);
        // Comparing the vectors tests the doubles for exact equality, so a value such as 0.004
        // must come back unrounded from the file's text and from the blocks.
        EXPECT_EQ(Actual.AICCalPara.Valid, Expected.AICCalPara.Valid);
        EXPECT_EQ(Actual.AICCalPara.UnitIndex, Expected.AICCalPara.UnitIndex);
        EXPECT_EQ(Actual.AICCalPara.Coefs, Expected.AICCalPara.Coefs);
    }
    // One result per save in SaveAll. A 1 means the record reached every place it was due, and for
    // an EEPROM model that includes the blocks.
    const std::vector<int> AllSaved{1, 1, 1, 1, 1};
};

// The folder and both legacy inputs must exist before Open, because they are taken in when the
// first start finds no calibration file.
TEST_F(CameraCalibration, FirstStartWithLegacyInputsWritesTheLaidOutFile) {
    fs::create_directories(DeviceDir(FileModel));
    kv::WriteFileAtomically(Work.path() / "AppData" / "Para.Ini",
                            "[LYN-3648_24030017]\r\ncoefs_a0=320.5\r\ncoefs_a1=0.25\r\n"
                            "coefs_b0=-641\r\ncoefs_b1=2\r\n");
    kv::WriteFileAtomically(DeviceDir(FileModel) / "etc.cal",
                            "[COMMON]\r\nMaxiumET=2000\r\nMaxiumCCDOP=60000\r\nPolyDegree=3\r\n"
                            "A0=0.25\r\nA1=1.5\r\nA2=-0.001\r\n");
    ASSERT_EQ(Open({FileModel}), 1);

    EXPECT_EQ(FileText(FileModel),
              kv::ReadFileBytes(DataDir / "first_start_legacy_CalibrationPara.xml"));
    // The check by the outside parser is skipped on machines without xmllint; the byte comparison
    // above runs everywhere.
    if (HaveXmllint()) {
        EXPECT_TRUE(XmllintAccepts(File(FileModel)));
    }
    EXPECT_EQ(Loaded().WavCalPara.A[0], 320.5);
    // The legacy file gives no slope. It follows from the two maxima: 60000 / 2000 = 30.
    EXPECT_EQ(Loaded().ETCCalPara.Slope, 30);
    // A file just created has not been read.
    EXPECT_EQ(Manager.Camera(1)->Property().CalibVersionMajor, 0);

    // The first start filled the slice from the legacy inputs. The second one reads the new file,
    // which is why the version 1.1.1 appears now.
    Restart();
    const TDeviceProperty Property = Manager.Camera(1)->Property();
    EXPECT_EQ(Property.CalibVersionMajor, 1);
    EXPECT_EQ(Property.CalibVersionMinor, 1);
    EXPECT_EQ(Property.CalibVersionRelease, 1);
    EXPECT_EQ(Loaded().WavCalPara.A[0], 320.5);
    EXPECT_EQ(Loaded().ETCCalPara.Coefs[2], -0.001);
}

TEST_F(CameraCalibration, SavedCalibrationReturnsAfterARestart) {
    ASSERT_EQ(Open({FileModel}), 1);
    const kv::TSpectrometerProperty Saved = HostCalibration();
    EXPECT_EQ(SaveAll(Saved), AllSaved);
    ExpectApplied(Saved, Loaded());
    EXPECT_FALSE(Loaded().RRCCalPara.Valid) << "stored, never applied";
    // ExpectApplied leaves out the relative response, and the slice does not take it, so the
    // file's text is where its save can be seen.
    EXPECT_NE(FileText(FileModel).find("<RRC>"), std::string::npos);
    if (HaveXmllint()) {
        EXPECT_TRUE(XmllintAccepts(File(FileModel)));
    }

    Restart();
    ExpectApplied(Saved, Loaded());
    EXPECT_EQ(Link.EepromReads.size() + Link.EepromWrites.size(), 0u) << "a file model";
}

TEST_F(CameraCalibration, RefusedRecordsChangeNothing) {
    ASSERT_EQ(Open({FileModel}), 1);
    TCamera &Cam = *Manager.Camera(1);
    // Good records go in first, so the file and the slice hold known values that a wrongly
    // accepted record would replace.
    ASSERT_EQ(SaveAll(HostCalibration()), AllSaved);
    const std::string Before = FileText(FileModel);
    // This has to be a copy: a reference would follow the slice and then compare it with itself.
    const kv::TSpectrometerProperty Kept = Loaded();

    const double NaN = std::numeric_limits<double>::quiet_NaN();
    TWavCalibPara NotFinite = SampleWavelength();
    NotFinite.B[3] = NaN;
    TETCCalibPara NotValid = SampleEtc();
    NotValid.Valid = 0;
    TETCCalibPara TooManyCoefs = SampleEtc();
    // A degree of 21 is refused before it can be used to index the coefficients.
    TooManyCoefs.Degree = 21;
    // The times rise as they should, but the first array drops from 100 to 50, and that alone
    // refuses the table.
    const kv::TETCCalibTable Falling{3, {100, 50, 400}, {10, 20, 40}};
    const kv::TAICCalib BadUnit{true, 3, std::vector<double>(EepromModelPixels, 1)};
    const kv::TAICCalib Short{true, 0, std::vector<double>(4, 1)};
    // The slice never takes a relative response, so if this record were accepted, only the result
    // and the file would tell.
    kv::TRRCCalib Infinite{true, std::vector<double>(EepromModelPixels, 1)};
    Infinite.Coefs[7] = std::numeric_limits<double>::infinity();

    // The saves run while this table is being filled, in the order listed. The checks after the
    // loop therefore judge all of them together, and a changed file does not say which case
    // changed it. Slices count from 1 and this camera has one, so both 0 and 2 are out of range.
    const struct {
        const char *What;
        int Result;
    } Cases[] = {
        {"slice 2", Cam.SaveWavCalPara(2, SampleWavelength())},
        {"slice 0", Cam.SaveETCCalData(0, SampleTable())},
        {"NaN wavelength", Cam.SaveWavCalPara(1, NotFinite)},
        {"ETC Valid 0", Cam.SaveETCCalPara(1, NotValid)},
        {"ETC degree 21", Cam.SaveETCCalPara(1, TooManyCoefs)},
        {"falling table", Cam.SaveETCCalData(1, Falling)},
        {"AIC unit 3", Cam.SaveAICCalPara(1, BadUnit)},
        {"AIC of 4 pixels", Cam.SaveAICCalPara(1, Short)},
        {"infinite RRC", Cam.SaveRRCCalPara(1, Infinite)},
    };
    for (const auto &Case : Cases) EXPECT_EQ(Case.Result, -1) << Case.What;
    EXPECT_EQ(FileText(FileModel), Before);
    ExpectApplied(Kept, Loaded());
}

TEST_F(CameraCalibration, EveryNonZeroValidMarksTheEtcParametersValid) {
    ASSERT_EQ(Open({FileModel}), 1);
    // The slopes differ so that the second pass cannot succeed on what the first one left in the
    // file.
    const struct {
        std::uint8_t Valid;
        double Slope;
    } Cases[] = {{2, 31}, {0xFF, 32}};
    for (const auto &Case : Cases) {
        TETCCalibPara Para = SampleEtc();
        Para.Valid = Case.Valid;
        Para.Slope = Case.Slope;
        // The braces turn the byte into an int; streamed as it is, it would print as a character.
        EXPECT_EQ(Manager.Camera(1)->SaveETCCalPara(1, Para), 1) << int{Case.Valid};
        // Both 2 and 0xFF are kept as plain 1.
        EXPECT_EQ(Loaded().ETCCalPara.Valid, 1);
        EXPECT_EQ(Loaded().ETCCalPara.Slope, Case.Slope);
        Restart();
        EXPECT_EQ(Loaded().ETCCalPara.Slope, Case.Slope) << "kept in the file";
    }
}

TEST_F(CameraCalibration, WithoutItsFileNothingIsSaved) {
    ASSERT_EQ(Open({FileModel}), 1);
    // The file goes missing after the start, while the camera is in use. A save does not create it
    // again; creating it belongs to the start.
    fs::remove(File(FileModel));
    EXPECT_EQ(Manager.Camera(1)->SaveWavCalPara(1, SampleWavelength()), -1);
    EXPECT_FALSE(Loaded().WavCalPara.Valid) << "the slice keeps what it has";
    EXPECT_FALSE(fs::exists(File(FileModel)));
}

TEST_F(CameraCalibration, EepromModelFirstStartTakesItsBlocksIntoTheFile) {
    // A legacy wavelength does not mask the device's own.
    fs::create_directories(Work.path() / "AppData");
    // The legacy value 320.5 differs from the 341.27 in the device's blocks, so the checks below
    // can tell which of the two won.
    kv::WriteFileAtomically(Work.path() / "AppData" / "para.ini",
                            "[LYN-3648E_EE-1]\r\ncoefs_a0=320.5\r\n");
    SeedModelImage(1);
    // Copied before the start, to show that taking in the blocks leaves every byte of the EEPROM
    // as it was.
    const std::vector<std::uint8_t> Image = Link.Eeprom(1);
    ASSERT_EQ(Open({EepromModel}), 1);

    ExpectApplied(EepromModelCalibration(), Loaded());
    EXPECT_NE(FileText(EepromModel).find("<coefs_a0>341.27</coefs_a0>"), std::string::npos);
    EXPECT_EQ(Link.EepromWrites[1], 0);
    EXPECT_EQ(Link.Eeprom(1), Image);

    // The file holds a copy of every block.
    Link.Eeprom(1).assign(0x10000, 0xFF);
    // The EEPROM now reads as blank, so this start has nothing but the file to load from.
    Restart();
    ExpectApplied(EepromModelCalibration(), Loaded());
}

TEST_F(CameraCalibration, EepromModelKeepsItsCalibrationAcrossARestart) {
    ASSERT_EQ(Open({EepromModel}), 1);
    EXPECT_FALSE(Loaded().WavCalPara.Valid) << "a blank EEPROM";
    const kv::TSpectrometerProperty Saved = HostCalibration();
    EXPECT_EQ(SaveAll(Saved), AllSaved);
    // The results alone would not show that the blocks were written, so the writes counted for
    // device 1 are checked as well.
    EXPECT_GT(Link.EepromWrites[1], 0);

    // Without the file the blocks alone bring the calibration back; the
    // table, which has no block, stays behind in the lost file.
    fs::remove(File(EepromModel));
    Restart();
    // The expected calibration is the saved one with its table emptied, since no block carries the
    // table.
    kv::TSpectrometerProperty FromBlocks = Saved;
    FromBlocks.ETCCalData = {};
    ExpectApplied(FromBlocks, Loaded());
}

TEST_F(CameraCalibration, EepromModelTakesItsTableFromTheFile) {
    SeedModelImage(1);
    ASSERT_EQ(Open({EepromModel}), 1);
    // Saving the table leaves the ETC parameters alone, so those in the file still match the
    // device's and the table may be used with them after the restart.
    EXPECT_EQ(Manager.Camera(1)->SaveETCCalData(1, SampleTable()), 1);
    Restart();
    ExpectSame(SampleTable(), Loaded().ETCCalData);
    ExpectSame(EepromModelCalibration().WavCalPara, Loaded().WavCalPara);
    EXPECT_EQ(Manager.Camera(1)->CalibrationReport(), "") << "device and file agree";
}

// The device was calibrated again elsewhere (here: its blocks are put back
// as they were before the save): its calibration loads whole, without the
// file's ETC table, which belongs to the file's ETC parameters. Nothing
// failed, so the report stays empty; the notes say which copy is in use and
// why, and the file is brought in line (the former one kept as .bak), so the
// next start loads the same calibration and has nothing to say.
TEST_F(CameraCalibration, EepromModelNeverMixesTheDevicesCalibrationWithTheFiles) {
    SeedModelImage(1);
    ASSERT_EQ(Open({EepromModel}), 1);
    // This writes the host's calibration to both the blocks and the file. Seeding again below puts
    // back the blocks alone, and from then on the two stores disagree.
    ASSERT_EQ(SaveAll(HostCalibration()), AllSaved);
    // Read before the restart, which rewrites the file. The backup is compared with this text.
    const std::string Former = FileText(EepromModel);
    SeedModelImage(1);
    Restart();
    const kv::TSpectrometerProperty Device = EepromModelCalibration();
    // Used after both restarts: the first load settles the disagreement, and the second must give
    // the same result from the file brought in line.
    const auto expectDevices = [&] {
        ExpectSame(Device.WavCalPara, Loaded().WavCalPara);
        ExpectSame(Device.ETCCalPara, Loaded().ETCCalPara);
        EXPECT_EQ(Loaded().ETCCalData.Count, 0) << "the file's table is another calibration's";
        EXPECT_EQ(Loaded().AICCalPara.Coefs, Device.AICCalPara.Coefs);
    };
    expectDevices();

    EXPECT_EQ(Manager.Camera(1)->CalibrationReport(), "");
    const std::string Notes = Manager.Camera(1)->CalibrationNotes();
    fs::path Backup = File(EepromModel);
    // Appending to the path gives CalibrationPara.xml.bak. The / operator would name an entry
    // below the file, and replace_extension would drop the .xml.
    Backup += ".bak";
    // A loop over a braced list needs elements of one type, hence the explicit std::string around
    // the plain literals.
    for (const std::string &What :
         {std::string(
              "The wavelength, ETC, RRC and AIC calibrations in the device differ from the file ") +
              File(EepromModel).string(),
          std::string(
              "The device's are in use, as this model keeps its calibration in the device."),
          "the former file is kept as " + Backup.string(), std::string("Its ETC table")})
        EXPECT_NE(Notes.find(What), std::string::npos) << What << "\n" << Notes;
    EXPECT_TRUE(Notes.starts_with(File(EepromModel).string() + "\n"))
        << "in the report's form, the file's name first:\n"
        << Notes;
    EXPECT_EQ(kv::ReadFileBytes(Backup), Former);
    EXPECT_NE(FileText(EepromModel), Former);

    Restart();
    expectDevices();
    EXPECT_EQ(Manager.Camera(1)->CalibrationReport(), "");
    EXPECT_EQ(Manager.Camera(1)->CalibrationNotes(), "") << "the file agrees now";
    // The second start had nothing to bring in line, so it must not have written a newer backup
    // over the first.
    EXPECT_EQ(kv::ReadFileBytes(Backup), Former);
}

TEST_F(CameraCalibration, AFileThatCannotBeReadIsReportedWithItsName) {
    ASSERT_EQ(Open({FileModel}), 1);
    ASSERT_EQ(SaveAll(HostCalibration()), AllSaved);
    // A complete file as the camera writes it; half of it makes the truncated case, which breaks
    // off before the root element is closed.
    const std::string Good = FileText(FileModel);
    const struct {
        const char *What;
        std::string Text;
    } Cases[] = {
        {"garbage", "\x01\x02 not a calibration file \xff"},
        {"truncated", Good.substr(0, Good.size() / 2)},
        {"entity bomb",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE LYN-3648_24030017 [\n<!ENTITY a \"aaaaaaaaaa\">\n"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n<LYN-3648_24030017><VER>&d;</VER>"
         "</LYN-3648_24030017>\n"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        kv::WriteFileAtomically(File(FileModel), Case.Text);
        Restart();
        EXPECT_FALSE(Loaded().WavCalPara.Valid);
        const std::string Report = Manager.Camera(1)->CalibrationReport();
        EXPECT_TRUE(Report.starts_with(File(FileModel).string() + "\n")) << Report;
        // The path and its line break are not enough: the reason must add at least ten characters.
        EXPECT_GT(Report.size(), File(FileModel).string().size() + 10) << "and why";
        EXPECT_EQ(FileText(FileModel), Case.Text) << "the file is left as it is";
    }
}

TEST_F(CameraCalibration, WavelengthCoefficientsWithoutAnAxisAreRefused) {
    ASSERT_EQ(Open({FileModel}), 1);
    ASSERT_EQ(Manager.Camera(1)->SaveWavCalPara(1, SampleWavelength()), 1);
    // Taking A as a polynomial in the pixel number p, the first case overflows a double at p = 1,
    // where it reaches 2e308. The third, 300 + 0.5p - 0.0001p², peaks at p = 2500, inside the 3648
    // pixels, so two pixels would share a wavelength. The last gives 500 at every pixel.
    const struct {
        const char *What;
        TWavCalibPara Para;
    } Cases[] = {
        {"absurd", {1, {1e308, 1e308, 0, 0}, {0, 1, 0, 0}}},
        {"falling", {1, {900, -0.1, 0, 0}, {9000, -10, 0, 0}}},
        {"turning back", {1, {300, 0.5, -1e-4, 0}, {-600, 2, 0, 0}}},
        {"flat", {1, {500, 0, 0, 0}, {0, 1, 0, 0}}},
    };
    const std::string Before = FileText(FileModel);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(Manager.Camera(1)->SaveWavCalPara(1, Case.Para), -1);
        ExpectSame(SampleWavelength(), Loaded().WavCalPara);
    }
    EXPECT_EQ(FileText(FileModel), Before);

    // Written by another program, they are refused when the file loads.
    std::string Absurd = Before;
    const std::string A0 = "<coefs_a0>320.5</coefs_a0>", A1 = "<coefs_a1>0.25</coefs_a1>";
    ASSERT_NE(Absurd.find(A0), std::string::npos);
    // Editing the text goes round the check made when saving, so that the check made when loading
    // is the one tested.
    Absurd.replace(Absurd.find(A0), A0.size(), "<coefs_a0>1E308</coefs_a0>");
    Absurd.replace(Absurd.find(A1), A1.size(), "<coefs_a1>1E308</coefs_a1>");
    kv::WriteFileAtomically(File(FileModel), Absurd);
    Restart();
    EXPECT_FALSE(Loaded().WavCalPara.Valid);
    const std::string Report = Manager.Camera(1)->CalibrationReport();
    EXPECT_NE(Report.find("give no wavelength axis over the sensor"), std::string::npos) << Report;
}

TEST_F(CameraCalibration, ASaveStoredNowhereLeavesTheSliceAsItWas) {
    ASSERT_EQ(Open({FileModel}), 1);
    ASSERT_EQ(Manager.Camera(1)->SaveWavCalPara(1, SampleWavelength()), 1);
    // The file still exists but can no longer be parsed, so the record cannot be put into it. A
    // file model has no second place to keep it.
    kv::WriteFileAtomically(File(FileModel), "damaged");
    TWavCalibPara Other = SampleWavelength();
    Other.A[0] = 330;
    // With no copy stored the slice must not take the record either, or the camera would measure
    // with values that a restart loses. Compare the failed page write below, where the file's copy
    // is enough.
    EXPECT_EQ(Manager.Camera(1)->SaveWavCalPara(1, Other), -1);
    ExpectSame(SampleWavelength(), Loaded().WavCalPara);
}

TEST_F(CameraCalibration, DamagedBlockFallsBackToTheFileCopy) {
    SeedModelImage(1);
    ASSERT_EQ(Open({EepromModel}), 1);
    ASSERT_EQ(Manager.UnInitDevice(), 1);
    // Flipping one bit in the last byte of the block spoils the checksum and leaves the
    // coefficients themselves intact, so the block must be rejected on the checksum alone.
    Link.Eeprom(1)[WavelengthBlock.Address + WavelengthBlock.Size() - 1] ^= 0x80; // the CRC

    // Capturing starts after the first start and ends right after the second, so the log holds
    // nothing but the load under test.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Manager.InitDevice(0), 1);
    const std::string Log = testing::internal::GetCapturedStderr();
    ExpectApplied(EepromModelCalibration(), Loaded());
    EXPECT_NE(Log.find("LYN-3648E_EE-1: The wavelength calibration comes from the file's copy"),
              std::string::npos)
        << Log;
}

TEST_F(CameraCalibration, UnreadablePageFallsBackToTheFileCopy) {
    SeedModelImage(1);
    ASSERT_EQ(Open({EepromModel}), 1);
    ASSERT_EQ(Manager.UnInitDevice(), 1);
    // The failing page lies 500 x 32 = 16,000 bytes into the AIC block, so reading begins well and
    // breaks off midway. The start must still succeed with the full set of coefficients.
    Link.FailEepromRead.insert({1, AicBlock.Address + 500 * 32});
    ASSERT_EQ(Manager.InitDevice(0), 1);
    ExpectApplied(EepromModelCalibration(), Loaded());
}

TEST_F(CameraCalibration, FailedPageWriteIsReportedAndTheFileCopyStands) {
    ASSERT_EQ(Open({EepromModel}), 1);
    // The fault sits 32 bytes into the block, past its beginning, so the write can fail with the
    // block partly written.
    Link.FailEepromWrite.insert({1, WavelengthBlock.Address + 32});
    const TWavCalibPara Saved = SampleWavelength();
    // Here -1 means that one of the two stores failed, not that nothing was kept.
    EXPECT_EQ(Manager.Camera(1)->SaveWavCalPara(1, Saved), -1);
    ExpectSame(Saved, Loaded().WavCalPara); // applied all the same
    Link.FailEepromWrite.clear();

    Restart();
    ExpectSame(Saved, Loaded().WavCalPara);
}

TEST_F(CameraCalibration, EepromExchangesReachOnlyTheirOwnDevice) {
    SeedModelImage(1);
    const std::vector<std::uint8_t> First = Link.Eeprom(1);
    ASSERT_EQ(Open({EepromModel, {"LYN-3648E", "EE-3"}}), 2);
    EXPECT_FALSE(Loaded(2).WavCalPara.Valid) << "device 2's EEPROM is blank";
    // With two devices both end the start inactive, and a save to an inactive one does not reach
    // its EEPROM. Without this call the saves below would not all return 1.
    ASSERT_EQ(Manager.SetActiveStatus(2, true), 1);
    const kv::TSpectrometerProperty Saved = HostCalibration();
    EXPECT_EQ(SaveAll(Saved, 2), AllSaved);
    EXPECT_EQ(Link.EepromWrites[1], 0);
    EXPECT_EQ(Link.Eeprom(1), First);

    // With its file gone, device 2 can get its wavelengths back from its own blocks alone, while
    // device 1 must still show the seeded calibration.
    fs::remove(File({"LYN-3648E", "EE-3"}));
    Restart();
    ExpectApplied(EepromModelCalibration(), Loaded(1));
    ExpectSame(Saved.WavCalPara, Loaded(2).WavCalPara);
}

TEST_F(CameraCalibration, InactiveEepromModelSavesToTheFileOnlyAndSaysSo) {
    // Two devices end the start inactive.
    ASSERT_EQ(Open({EepromModel, {"LYN-3648E", "EE-3"}}), 2);
    // The file has taken the record although the result is -1, so a host must not read -1 as
    // nothing stored.
    EXPECT_EQ(Manager.Camera(1)->SaveWavCalPara(1, SampleWavelength()), -1);
    EXPECT_NE(FileText(EepromModel).find("<coefs_a0>320.5</coefs_a0>"), std::string::npos);
    EXPECT_EQ(Link.EepromWrites.size(), 0u);
}

TEST_F(CameraCalibration, ModelWithoutBlocksNeverTouchesItsEeprom) {
    ASSERT_EQ(Open({EepromModelWithoutBlocks}), 1);
    // The property says that the model calibrates from EEPROM, yet its blocks must not be used.
    // The flag alone therefore does not permit an access.
    ASSERT_TRUE(Manager.Camera(1)->Property().EepromCalibration);
    TWavCalibPara Saved = SampleWavelength();
    EXPECT_EQ(Manager.Camera(1)->SaveWavCalPara(1, Saved), -1) << "the block is refused";
    Restart();
    ExpectSame(Saved, Loaded().WavCalPara);
    // Reads count too: neither the starts nor the save may touch the memory.
    EXPECT_EQ(Link.EepromReads.size() + Link.EepromWrites.size(), 0u);
}

TEST(HostRecords, ArraysMustHoldWhatTheRecordSays) {
    // These arrays carry their own length, which the conversions compare with the count in the
    // record. A bare pointer could not be checked that way.
    const kv::LpArray<double> Four = kv::LpArray<double>::copy_of(std::vector<double>{1, 2, 3, 4});
    const kv::LpArray<double> Three = kv::LpArray<double>::copy_of(std::vector<double>{1, 2, 3});
    const kv::LpArray<std::int32_t> Times =
        kv::LpArray<std::int32_t>::copy_of(std::vector<std::int32_t>{10, 20, 30});

    const auto Table = EtcTableFromHost({3, Three.data(), Times.data()});
    ASSERT_TRUE(Table);
    ExpectSame(kv::TETCCalibTable{3, {1, 2, 3}, {10, 20, 30}}, *Table);
    // In the first case the values suffice for 4 entries but the times hold 3, so both arrays must
    // be long enough. The pixel count passed as second argument sets the length needed for the
    // relative response and the AIC.
    const struct {
        const char *What;
        bool Taken;
    } Refused[] = {
        {"table longer than its arrays",
         EtcTableFromHost({4, Four.data(), Times.data()}).has_value()},
        {"table of 0", EtcTableFromHost({0, nullptr, nullptr}).has_value()},
        {"table without times", EtcTableFromHost({3, Three.data(), nullptr}).has_value()},
        {"RRC of 3 on 4 pixels", RrcFromHost({1, Three.data()}, 4).has_value()},
        {"AIC without coefficients", AicFromHost({1, 0, nullptr}, 4).has_value()},
    };
    for (const auto &Case : Refused) EXPECT_FALSE(Case.Taken) << Case.What;

    const kv::TAICCalib Aic = *AicFromHost({1, 2, Four.data()}, 4);
    EXPECT_TRUE(Aic.Valid);
    EXPECT_EQ(Aic.UnitIndex, 2);
    EXPECT_EQ(Aic.Coefs, (std::vector<double>{1, 2, 3, 4}));
    // An empty optional means the arrays do not fit the record. A record marked not valid still
    // converts and carries its mark along.
    EXPECT_FALSE(RrcFromHost({0, Four.data()}, 4)->Valid) << "validity is judged later";

    // The first four numbers become A and the last four B. The input has no validity flag, and the
    // result is marked valid.
    const double Coefs[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ExpectSame(TWavCalibPara{1, {1, 2, 3, 4}, {5, 6, 7, 8}},
               WavelengthFromHost(std::span<const double, 8>(Coefs, 8)));
}

} // namespace
