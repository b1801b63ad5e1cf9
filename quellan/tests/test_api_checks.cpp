// Argument checks and results of the exports on one simulated spectrometer,
// with the camera engine running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "kv_lparray.h"
#include "kv_test_wait.h"
#include "library_fixture.h"

namespace {

using quellan::test::LibraryTest;

class ApiChecks : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Load("default");
        ASSERT_EQ(KVLYN_InitDevice(0), 1);
    }
};

// A pointer that no call of these tests hands out.
TFrameArrayRecord *const Sentinel = reinterpret_cast<TFrameArrayRecord *>(0x10);

TEST_F(ApiChecks, DeviceQueries) {
    EXPECT_EQ(Identity(1), (std::pair<std::string, std::string>{"LYN-3648", "24030017"}));
    char Buffer[17];
    EXPECT_EQ(KVLYN_GetDeviceModuleNoSerialNo(1, nullptr, Buffer), -1);
    EXPECT_EQ(KVLYN_GetDeviceModuleNoSerialNo(1, Buffer, nullptr), -1);

    TDeviceProperty Property{};
    ASSERT_EQ(KVLYN_GetDeviceProperty(1, &Property), 1);
    EXPECT_EQ(Property.DeviceType, 0);
    EXPECT_EQ(Property.PixelCount, 3648);
    EXPECT_EQ(Property.MaxExposureTime, 6553500);
    EXPECT_EQ(Property.SliceCount, 1);
    EXPECT_EQ(KVLYN_GetDeviceProperty(1, nullptr), -1);
    EXPECT_EQ(KVLYN_GetDeviceType(1), 0);

    std::int32_t Min = 0, Max = 0, Step = 0;
    EXPECT_EQ(KVLYN_GetDeviceExposureTimeProperty(1, &Min, &Max, &Step), 1);
    EXPECT_EQ(Min, 100);
    EXPECT_EQ(Max, 6553500);
    EXPECT_EQ(Step, 100);
    EXPECT_EQ(KVLYN_GetDeviceExposureTimeProperty(1, &Min, nullptr, &Step), -1);
    std::int32_t Width = 0, Height = 0;
    EXPECT_EQ(KVLYN_GetDeviceCCDSize(1, &Width, &Height), 1);
    EXPECT_EQ(Width, 3648);
    EXPECT_EQ(Height, 1);
    EXPECT_EQ(KVLYN_GetDeviceCCDSize(1, &Width, nullptr), -1);
}

TEST_F(ApiChecks, BadDeviceIndexesAreRefusedEverywhere) {
    char Buffer[17];
    TDeviceProperty Property{};
    std::int32_t Value = 0;
    std::uint8_t Byte = 0;
    TETCCalibPara Etc{};
    for (std::int32_t Dev : {0, 2, 8, 9, 255, -1}) {
        SCOPED_TRACE(Dev);
        EXPECT_EQ(KVLYN_InstallDeviceFrameHooker(Dev, nullptr), -1);
        EXPECT_EQ(KVLYN_GetDeviceModuleNoSerialNo(Dev, Buffer, Buffer), -1);
        EXPECT_EQ(KVLYN_GetDeviceProperty(Dev, &Property), -1);
        EXPECT_EQ(KVLYN_GetDeviceType(Dev), -1);
        EXPECT_EQ(KVLYN_GetDeviceExposureTimeProperty(Dev, &Value, &Value, &Value), -1);
        EXPECT_EQ(KVLYN_GetDeviceCCDSize(Dev, &Value, &Value), -1);
        EXPECT_EQ(KVLYN_SetDeviceAverageFrameNum(Dev, 2), -1);
        EXPECT_EQ(KVLYN_SetDeviceSoftTrigger(Dev), -1);
        EXPECT_EQ(KVLYN_SetDeviceGPIOInOut(Dev, 0, &Byte), -1);
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(Dev, 1, &Etc), -1);
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerAutoDarkStatus(Dev, 1), -1);
        EXPECT_EQ(KVLYN_SetDeviceSpectrometerAutoDarkStatus(Dev, 1, 1), -1);
    }
}

TEST_F(ApiChecks, SettersReachTheCameraOnlyWhileItIsReady) {
    const auto Camera = kvsim::cameraAt(kvsim::bus(), 0);
    ASSERT_TRUE(Camera);
    Camera->setGpioInputs(0xA5);
    // A single device stays active after InitDevice.
    EXPECT_EQ(KVLYN_SetDeviceActiveStatus(1, 1), 1);
    EXPECT_EQ(KVLYN_SetDeviceActiveStatus(KVLYN_ALL_DEVICES, 1), 1);

    // Limited to the camera's range and rounded down to its step.
    const std::pair<std::int32_t, std::int32_t> Exposures[] = {
        {12345, 12300}, {50, 100}, {2000000000, 6553500}, {2500, 2500}};
    for (const auto &[Asked, Set] : Exposures)
        EXPECT_EQ(KVLYN_SetDeviceExposureTime(1, Asked), Set) << Asked;
    EXPECT_EQ(KVLYN_SetDeviceWorkMode(1, 0x101), 1) << "low byte 1: external trigger";
    EXPECT_EQ(KVLYN_SetDeviceWorkMode(1, 0x100), 1) << "low byte 0: continuous";
    EXPECT_EQ(KVLYN_SetDeviceGPIOConfig(1, 0x10F), 1);
    std::uint8_t Inputs = 0;
    EXPECT_EQ(KVLYN_SetDeviceGPIOInOut(1, 0x103, &Inputs), 1);
    EXPECT_EQ(Inputs, 0xA5);
    EXPECT_EQ(KVLYN_SetDeviceGPIOInOut(1, 3, nullptr), -1);
    EXPECT_EQ(KVLYN_SetDeviceSoftTrigger(1), 1);
    // The engine's grab thread sends the queued commands on its own.
    EXPECT_TRUE(kv::test::wait_until(
        [&] {
            const kvsim::CameraSettings Settings = Camera->settings();
            return Settings.exposureSteps == 25 && Settings.workMode == 0 &&
                   Settings.gpioConfig == 0x0F && Settings.gpioOutput == 3 &&
                   Camera->softTriggers() == 1;
        },
        std::chrono::seconds(20), "the settings and the soft trigger at the camera"));
    EXPECT_EQ(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
    EXPECT_EQ(KVLYN_StopFrameGrab(), 1);

    // An inactive device takes no setting, and nothing goes to the camera.
    ASSERT_EQ(KVLYN_SetDeviceActiveStatus(1, 0), 1);
    EXPECT_EQ(KVLYN_SetDeviceExposureTime(1, 1000), -1);
    EXPECT_EQ(KVLYN_SetDeviceWorkMode(1, 1), -1);
    EXPECT_EQ(KVLYN_SetDeviceGPIOConfig(1, 3), -1);
    EXPECT_EQ(KVLYN_SetDeviceGPIOInOut(1, 3, &Inputs), -1);
    EXPECT_EQ(KVLYN_SetDeviceAverageFrameNum(1, 4), 1) << "needs nothing";
    ASSERT_EQ(KVLYN_SetDeviceActiveStatus(1, 1), 1);
    EXPECT_EQ(Camera->settings().exposureSteps, 25);
    EXPECT_EQ(Camera->settings().workMode, 0);

    // Without the engine nothing is ready.
    ASSERT_EQ(KVLYN_UnInitDevice(), 1);
    EXPECT_EQ(KVLYN_SetDeviceActiveStatus(KVLYN_ALL_DEVICES, 1), -1);
    EXPECT_EQ(KVLYN_SetDeviceActiveStatus(1, 1), -1);
    EXPECT_EQ(KVLYN_SetDeviceExposureTime(1, 1000), -1);
    EXPECT_EQ(KVLYN_SetDeviceWorkMode(1, 1), -1);
    EXPECT_EQ(KVLYN_SetDeviceGPIOConfig(1, 3), -1);
    EXPECT_EQ(KVLYN_SetDeviceSoftTrigger(1), -1);
    EXPECT_EQ(KVLYN_SetDeviceAverageFrameNum(1, 4), -1);
    EXPECT_EQ(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), -1);
    EXPECT_EQ(KVLYN_StopFrameGrab(), -1);
    // The callbacks are taken in any state.
    EXPECT_EQ(KVLYN_InstallUSBDeviceHooker(nullptr), 1);
    EXPECT_EQ(KVLYN_InstallMsgHooker(nullptr), 1);
}

TEST_F(ApiChecks, CalibrationRecordsOfAnUncalibratedSlice) {
    double *Coefs = reinterpret_cast<double *>(Sentinel);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerWavCalPara(1, 1, &Coefs), -1);
    EXPECT_EQ(Coefs, nullptr);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerWavCalPara(1, 1, nullptr), -1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerWavCalPara(1, 2, &Coefs), -1);

    TETCCalibPara Etc{};
    Etc.Valid = 7;
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, &Etc), 1);
    EXPECT_EQ(Etc.Valid, 0);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, nullptr), -1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 0, &Etc), -1);

    kv::LpArray<double> Right(3648);
    kv::LpArray<double> Short(10);
    TRRCCalibPara Rrc{1, Right.data()};
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerRRCCalPara(1, 1, &Rrc), 1);
    EXPECT_EQ(Rrc.Valid, 0);
    Rrc.Coefs = Short.data();
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerRRCCalPara(1, 1, &Rrc), -1);
    Rrc.Coefs = nullptr;
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerRRCCalPara(1, 1, &Rrc), -1);

    TAICCalibPara Aic{1, 0, Right.data()};
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerAICCalPara(1, 1, &Aic), 1);
    EXPECT_EQ(Aic.Valid, 0);
    Aic.Coefs = Short.data();
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerAICCalPara(1, 1, &Aic), -1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerAICCalPara(1, 1, nullptr), -1);
}

TEST_F(ApiChecks, SliceSwitches) {
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerAutoDarkStatus(1, 1), 0);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerAutoDarkStatus(1, 1, 1), 1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerAutoDarkStatus(1, 1), 1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerAutoDarkStatus(1, 2, 1), -1) << "bad slice";
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerAutoDarkStatus(1, 2), -1);

    // No ETC calibration, and RRC is never applied.
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerETCStatus(1, 1, 1), -1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerETCStatus(1, 1), 0);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerRRCStatus(1, 1, 1), -1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerRRCStatus(1, 1), 0);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerETCStatus(1, 2), -1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerRRCStatus(1, 0, 0), -1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerSoftBlackLevel(1, 1, 0), -1);
}

TEST_F(ApiChecks, DarkDataMustBeFinite) {
    std::vector<double> Dark(3648, 12.5);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerDarkData(1, 1, Dark.data()), 1);
    Dark[100] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerDarkData(1, 1, Dark.data()), -1);
    Dark[100] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerDarkData(1, 1, Dark.data()), -1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerDarkData(1, 1, nullptr), -1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerDarkData(1, 2, Dark.data()), -1);
}

TEST_F(ApiChecks, ColourNeedsASavedWavelengthCalibration) {
    std::vector<double> Spectrum(3648, 1.0);
    double x = 0, y = 0, u = 0, v = 0, Cri[15] = {};
    std::int32_t Cct = 0, Packed[22] = {};
    const auto ColourResults = [&] {
        return std::vector<std::int32_t>{
            KVLYN_GetDeviceSpectrometerCIE1931Coords(1, 1, Spectrum.data(), &x, &y),
            KVLYN_GetDeviceSpectrometerCIE1976Coords(1, 1, Spectrum.data(), &u, &v),
            KVLYN_GetDeviceSpectrometerCCT(1, 1, Spectrum.data(), &Cct),
            KVLYN_GetDeviceSpectrometerCRIs(1, 1, Spectrum.data(), Cri),
            KVLYN_GetDeviceSpectrometerCIEPara(1, 1, 31, Spectrum.data(), Packed)};
    };
    EXPECT_EQ(ColourResults(), std::vector<std::int32_t>(5, -1));

    // With the engine running the calibration file exists, and every save
    // applies its record and stores it.
    const double Wav[8] = {400, 0.1, 0, 0, -4000, 10, 0, 0};
    TETCCalibPara Etc{1, 1.0, 1, {1.0}};
    kv::LpArray<double> Coefs(3648);
    std::fill(Coefs.span().begin(), Coefs.span().end(), 0.5);
    kv::LpArray<std::int32_t> Times(2);
    kv::LpArray<double> Outputs(2);
    Outputs.span()[0] = 100;
    Outputs.span()[1] = 200;
    Times.span()[0] = 1000;
    Times.span()[1] = 2000;
    TETCCalibData Table{2, Outputs.data(), Times.data()};
    TRRCCalibPara Rrc{1, Coefs.data()};
    TAICCalibPara Aic{1, 0, Coefs.data()};
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, Wav), 1);
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerETCCalPara(1, 1, &Etc), 1);
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerETCCalData(1, 1, &Table), 1);
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerRRCCalPara(1, 1, &Rrc), 1);
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerAICCalPara(1, 1, &Aic), 1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerETCStatus(1, 1, 1), 1);
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerRRCStatus(1, 1, 1), -1) << "stored, never applied";

    // The flat spectrum covers 400..765 nm: nearly the equal-energy white.
    EXPECT_EQ(ColourResults(), std::vector<std::int32_t>(5, 1));
    EXPECT_NEAR(x, 1.0 / 3, 0.01);
    EXPECT_NEAR(y, 1.0 / 3, 0.01);
    EXPECT_EQ(x, std::nearbyint(x * 1e4) / 1e4) << "4 decimals";
    EXPECT_EQ(Packed[0], std::lround(x * 1e4));
    EXPECT_EQ(Packed[5], std::lround(v * 1e4));
    EXPECT_EQ(Packed[6], Cct);
}

TEST_F(ApiChecks, FrameFetchesReportThatThereIsNoFrame) {
    TFrameArrayRecord *Record = Sentinel;
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 0, &Record), -1);
    EXPECT_EQ(Record, nullptr);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 0, nullptr), -1);
    Record = Sentinel;
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(3, 1, 1, &Record), -1) << "bad device, no wait";
    EXPECT_EQ(Record, nullptr);

    double *Data = reinterpret_cast<double *>(Sentinel);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameDataEx(1, 1, 0, 0, &Data), 0);
    EXPECT_EQ(Data, nullptr);
    Data = reinterpret_cast<double *>(Sentinel);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameDataEx(1, 1, 0, 3, &Data), 0);
    EXPECT_EQ(Data, nullptr);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameDataEx(1, 1, 0, 0, nullptr), 0);

    TSpectrometerFrameProperty Prop{};
    Record = Sentinel;
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 0, &Prop, &Record), -1);
    EXPECT_EQ(Record, nullptr);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 0, nullptr, &Record), -1);
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 0, &Prop, nullptr), -1);
}

std::atomic<int> DeviceFaults{0};
void CountDeviceFault(std::int32_t) { ++DeviceFaults; }

// The spectrometer leaves the bus while it grabs: once the library has
// told the host, no setting is reported as made on it and no fetch hands
// out its last frame as a new one.
TEST_F(ApiChecks, ADeviceThatLeftTheBusRefusesSettingsAndFetches) {
    ExposeOnRealTime();
    DeviceFaults = 0;
    ASSERT_EQ(KVLYN_InstallUSBDeviceHooker(CountDeviceFault), 1);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
    TFrameArrayRecord *Record = nullptr;
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 1, &Record), 1);

    kvsim::bus().setFault(0, kvsim::Fault::Disconnect);
    ASSERT_TRUE(kv::test::wait_until(
        [&] {
            KVLYN_GetDeviceSpectrometerFrameData(1, 1, 0, &Record);
            // Delivers what the engine has, the device fault among it.
            KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB);
            KVLYN_GetDeviceSpectrometerFrameData(1, 1, 1, &Record);
            return DeviceFaults > 0;
        },
        std::chrono::seconds(20), "the device hooker"));

    std::uint8_t Inputs = 0;
    const std::pair<const char *, std::int32_t (*)()> Setters[] = {
        {"exposure", [] { return KVLYN_SetDeviceExposureTime(1, 20000); }},
        {"averaging", [] { return KVLYN_SetDeviceAverageFrameNum(1, 2); }},
        {"work mode", [] { return KVLYN_SetDeviceWorkMode(1, 1); }},
        {"soft trigger", [] { return KVLYN_SetDeviceSoftTrigger(1); }},
        {"GPIO config", [] { return KVLYN_SetDeviceGPIOConfig(1, 3); }},
        {"active", [] { return KVLYN_SetDeviceActiveStatus(1, 1); }},
        {"all active", [] { return KVLYN_SetDeviceActiveStatus(KVLYN_ALL_DEVICES, 1); }},
    };
    for (const auto &[What, Set] : Setters) EXPECT_EQ(Set(), -1) << What;
    EXPECT_EQ(KVLYN_SetDeviceGPIOInOut(1, 3, &Inputs), -1);
    for (const std::int32_t Wait : {1, 0}) {
        Record = Sentinel;
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, Wait, &Record), -1) << Wait;
        EXPECT_EQ(Record, nullptr);
    }
    EXPECT_EQ(DeviceFaults, 1);
}

// No averaging count beyond the largest the header names is taken, so no
// waiting fetch waits for one.
TEST_F(ApiChecks, AveragingCountIsBounded) {
    ExposeOnRealTime();
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, KVLYN_MAX_AVERAGE_FRAME_NUM), 1);
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, 1), 1);
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, KVLYN_MAX_AVERAGE_FRAME_NUM + 1), -1);
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, INT32_MAX), -1);
    EXPECT_EQ(KVLYN_SetDeviceAverageFrameNum(1, 0), 1) << "keeps the count";
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
    TFrameArrayRecord *Record = nullptr;
    EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 1, &Record), 1) << "an average of one";
    EXPECT_NE(Record, nullptr);
}

TEST_F(ApiChecks, ClosedLibraryKnowsNoDevice) {
    EXPECT_EQ(KVLYN_UnInitDevice(), 1);
    EXPECT_EQ(KVLYN_GetDeviceType(1), -1);
    EXPECT_EQ(Identity(1).first, "");
    EXPECT_EQ(KVLYN_SetDeviceSpectrometerSoftBlackLevel(1, 1, 0), -1);
    EXPECT_EQ(KVLYN_InitDevice(0), 1) << "opens again";
}

} // namespace
