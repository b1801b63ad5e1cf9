// A camera as set up from its module and serial numbers.
#include <gtest/gtest.h>

#include <fstream>

#include "camera.h"
#include "fake_framegate.h"
#include "kv_test_folders.h"

namespace {

using namespace quellan;
using kv::test::WorkFolder;
using quellan::test::FakeFramegate;

// Builds a camera without a manager, as device 1. An empty AppDataDir gives a camera without a
// folder. The link is passed by reference, so the tests declare it before the camera and it is
// still there when the camera is destroyed.
TCamera MakeCamera(const std::string &ModuleNo, const std::string &SerialNo,
                   const std::filesystem::path &AppDataDir, Framegate &Link) {
    return TCamera(1, AppDataDir, TDeviceInfo{ModuleNo, ModuleNameOf(ModuleNo), SerialNo, 1}, Link);
}

TEST(CameraSetup, PropertyRecordPerModel) {
    FakeFramegate Link;
    // The number in a module name is not its pixel count: LYN-2048E has 3648 pixels. The largest
    // exposure lies on the model's step, so 65535 x 10 = 655350 becomes 655300 where the step is
    // 100. A model may also have no pixels and no slices, as the last row shows.
    const struct {
        const char *ModuleNo;
        TDeviceProperty Expected;
    } Cases[] = {
        // type, pixels, rows, max/min/step exposure, frame time, depth, EEPROM,
        // slices, calibration version, max pixel value
        {"LYN-2048E", {0, 3648, 1, 6553500, 100, 100, 100, 100, 8, 1, 1, 0, 0, 0, 65535}},
        {"LYN-3648", {0, 3648, 1, 6553500, 100, 100, 100, 100, 8, 0, 1, 0, 0, 0, 65535}},
        {"JUV-1024-U", {2, 1024, 1, 655350, 40, 10, 10, 10, 8, 0, 1, 0, 0, 0, 4095}},
        {"QEM-1024E", {2, 1024, 1, 655350, 40, 10, 10, 10, 8, 1, 1, 0, 0, 0, 4095}},
        // The engine's 16-bit step count caps the exposure, on the model's step.
        {"LYN-947M", {0, 3648, 1, 655300, 100, 100, 100, 100, 8, 0, 1, 0, 0, 0, 65535}},
        {"P407-YR", {20, 1392, 1040, 6553500, 50, 50, 100, 100, 8, 0, 0, 0, 0, 0, 4095}},
        {"P407-YM", {28, 1280, 960, 6553500, 2000, 100, 100, 100, 24, 0, 0, 0, 0, 0, 4095}},
        {"ZOP-2048", {32, 0, 0, 6553500, 2000, 100, 100, 100, 8, 0, 0, 0, 0, 0, 4095}},
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.ModuleNo);
        // The empty path keeps this test off the disk; the properties come from the module number,
        // not from a file.
        TCamera Cam = MakeCamera(c.ModuleNo, "13-0001", {}, Link);
        const TDeviceProperty p = Cam.Property();
        const TDeviceProperty &e = c.Expected;
        EXPECT_EQ(p.DeviceType, e.DeviceType);
        EXPECT_EQ(p.PixelCount, e.PixelCount);
        EXPECT_EQ(p.RowCount, e.RowCount);
        EXPECT_EQ(p.MaxExposureTime, e.MaxExposureTime);
        EXPECT_EQ(p.MinExposureTime, e.MinExposureTime);
        EXPECT_EQ(p.ExposureTimeStep, e.ExposureTimeStep);
        EXPECT_EQ(p.MinFrameTime, e.MinFrameTime);
        EXPECT_EQ(p.FrameTimeStep, e.FrameTimeStep);
        EXPECT_EQ(p.PixelDepth, e.PixelDepth);
        EXPECT_EQ(p.EepromCalibration, e.EepromCalibration);
        EXPECT_EQ(p.SliceCount, e.SliceCount);
        // The table's version columns are not used here. Before a calibration file has been read
        // the version is 0.0.0 for every model.
        EXPECT_EQ(p.CalibVersionMajor, 0);
        EXPECT_EQ(p.CalibVersionMinor, 0);
        EXPECT_EQ(p.CalibVersionRelease, 0);
        EXPECT_EQ(p.MaxPixelValue, e.MaxPixelValue);
        EXPECT_EQ(Cam.SliceCount(), e.SliceCount);
        // A new camera starts at its shortest exposure.
        EXPECT_EQ(Cam.Exposure(), e.MinExposureTime);
    }
    EXPECT_TRUE(Link.Calls.empty()) << "set-up sends nothing";
}

TEST(CameraSetup, SlicesStartUncalibratedOverTheFirstRow) {
    FakeFramegate Link;
    TCamera Cam = MakeCamera("LYN-3648", "S1", {}, Link);
    ASSERT_EQ(Cam.SliceCount(), 1);
    // Slices count from 1, and a number outside the range gives a null pointer, so callers must
    // test the result before using it.
    EXPECT_EQ(Cam.Slice(0), nullptr);
    EXPECT_EQ(Cam.Slice(2), nullptr);
    TCCDSlice *Band = Cam.Slice(1);
    ASSERT_NE(Band, nullptr);
    EXPECT_TRUE(Band->GeometryValid());
    // One row of 3648 pixels starting at the origin, which is the whole sensor of this model.
    EXPECT_EQ(Band->Geometry(), (SliceGeometry{0, 0, 1, 3648}));
    EXPECT_EQ(Band->PixelCount(), 3648);
    const TWavCalibPara &Wav = Band->Calibration().WavCalPara;
    EXPECT_EQ(Wav.Valid, 0);
    // The coefficients are not zero even though the calibration is not valid. Code must go by
    // Valid and not by the coefficients.
    EXPECT_EQ(Wav.A[0], 1);
    EXPECT_EQ(Wav.B[0], 1);
    EXPECT_EQ(Band->Calibration().ETCCalPara.Valid, 0);
    EXPECT_FALSE(Band->Calibration().AICCalPara.Valid);
    EXPECT_FALSE(Band->AutoDark());
    // The frame's arrays already have one entry per pixel at set-up, before any picture has been
    // taken.
    EXPECT_EQ(kv_lparray_count(Band->Frame()->Raw), 3648);
    EXPECT_EQ(kv_lparray_count(Band->Frame()->AbsIrrad), 3648);
}

TEST(CameraSetup, DeviceFolderNamedAfterModuleAndSerial) {
    WorkFolder Work;
    FakeFramegate Link;
    const std::filesystem::path AppData = Work.path() / "AppData";
    // The test makes AppData itself; the camera then adds its own folder below it while it is
    // being constructed.
    std::filesystem::create_directory(AppData);

    TCamera Cam = MakeCamera("LYN-2048E", "13-0001", AppData, Link);
    EXPECT_EQ(Cam.DeviceDir(), AppData / "LYN-2048E_13-0001");
    // The path of the calibration file is known from the start, whether or not the file exists
    // yet.
    EXPECT_EQ(Cam.CalibFile(), AppData / "LYN-2048E_13-0001" / "CalibrationPara.xml");
    EXPECT_TRUE(std::filesystem::is_directory(Cam.DeviceDir()));

    // Names from the device never leave AppData.
    TCamera Hostile = MakeCamera("LYN-2048E", "../../evil", AppData, Link);
    // The serial holds separators and parent steps, yet the folder must be a direct child of
    // AppData, so the whole name has to end up as a single path component.
    EXPECT_EQ(Hostile.DeviceDir().parent_path(), AppData);
    EXPECT_TRUE(std::filesystem::is_directory(Hostile.DeviceDir()));

    // A serial that cannot name a folder leaves the camera without one.
    TCamera Nameless = MakeCamera("LYN-2048E", "", AppData, Link);
    // An empty serial is not replaced by a made-up name or by the module number alone. With no
    // folder there is no calibration file either, and callers must expect both paths to be empty.
    EXPECT_TRUE(Nameless.DeviceDir().empty());
    EXPECT_TRUE(Nameless.CalibFile().empty());

    // Without AppData there is no folder either.
    EXPECT_TRUE(MakeCamera("LYN-2048E", "13-0001", {}, Link).DeviceDir().empty());
}

// A read-only AppData (or a file in the way) costs the camera its folder and
// its calibration file, not the camera itself; the report says so.
TEST(CameraSetup, FolderThatCannotBeMadeLeavesTheCameraWithoutOne) {
    WorkFolder Work;
    FakeFramegate Link;
    const std::filesystem::path AppData = Work.path() / "AppData";
    std::filesystem::create_directory(AppData);
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // camera is made. A file of that name stops the folder from being created even for a user whom
    // a read-only folder would not stop.
    std::ofstream(AppData / "LYN-2048E_13-0001") << "a file where the folder should be";
    TCamera Camera = MakeCamera("LYN-2048E", "13-0001", AppData, Link);
    EXPECT_TRUE(Camera.DeviceDir().empty());
    EXPECT_TRUE(Camera.CalibFile().empty());
    // The camera is otherwise complete: its sensor data come from the module number and need no
    // folder.
    EXPECT_EQ(Camera.PixelCount(), 3648);
}

} // namespace
