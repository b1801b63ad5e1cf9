// A recording stand-in for the spectrometer library: every call is logged
// by name, results and the device's property and calibrations are set by
// the test.
#pragma once

#include "quellan_api.h"

#include <array>
#include <string>
#include <vector>

namespace lumeris::test {

// Tests set the public fields first, then hand the object to the window as an IQuellan. The
// window's calls arrive at the overrides, and the test reads back the log and the Last... fields
// afterwards. Settings and records live in one object without a lock and last as long as it does,
// so a fresh object per test keeps runs apart. The class stays open for derivation: TestQuellan
// overrides two calls and forwards to it.
class FakeQuellan : public IQuellan {
  public:
    // Runs after the member initialisers below, so whatever it assigns replaces those defaults.
    FakeQuellan();

    // What the fake device reports.
    std::int32_t DeviceCount = 1;
    // 1: another program holds the spectrometers (DeviceCount 0 then).
    std::int32_t InUse = 0;
    // Keep names to 16 characters: TestQuellan's refused read fills 17 bytes per buffer, which
    // leaves room for 16 and the terminator.
    std::string ModuleNo = "LYN-2048E";
    std::string SerialNo = "13-0001";
    TDeviceProperty Property{};
    std::int32_t PropertyResult = 1;
    // Separate from WavCoefs: filling the coefficients alone leaves this false.
    bool HasWavCal = false;
    std::array<double, 8> WavCoefs{};
    TETCCalibPara ETC{};
    bool AICValid = false;
    // What the last calibration load reported (KVLYN_GetDeviceCalibrationReport).
    std::string CalibrationReport;
    // What it had to tell though nothing failed (KVLYN_GetDeviceCalibrationNotes).
    std::string CalibrationNotes;
    std::uint8_t AICUnit = 0;
    double AICCoef = 1.0;
    // Binary 01011010: an inverted reading shows as 0xA5, but a bit-reversed one gives 0x5A again
    // and would go unnoticed.
    std::uint8_t GPIOInputs = 0x5A;

    // Results of the setters that the tests vary.
    std::int32_t StartGrabResult = 1;
    std::int32_t SetterResult = 1;
    // This and the next result start at -1, not 1 like the others, so a test that needs 1 must set
    // it first.
    std::int32_t RRCStatusResult = -1;
    std::int32_t SoftBlackLevelResult = -1;
    std::int32_t DarkDataResult = 1;
    std::int32_t SaveResult = 1;

    // Names in call order, repeats kept. An override that doesn't forward to this class must push
    // its name itself, as TestQuellan's refused identity read does.
    std::vector<std::string> Calls;
    std::vector<std::int32_t> ExposuresSent;
    std::vector<double> LastSavedWavCoefs;
    // -1 means nothing saved yet, which keeps a saved count of 0 distinct.
    std::int32_t LastSavedAICCount = -1;
    std::int32_t LastSavedETCDataCount = -1;

    bool Called(const std::string &Name) const;
    std::size_t CallCount(const std::string &Name) const;

    std::int32_t InitDevice(std::int32_t) override;
    std::int32_t UnInitDevice() override;
    std::int32_t DeviceInUse() override;
    std::int32_t InstallDeviceFrameHooker(std::int32_t, TSpectrometerFrameHooker) override;
    std::int32_t InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker) override;
    std::int32_t InstallMsgHooker(TSpectrometerMsgHooker) override;
    std::int32_t StartFrameGrab(std::int32_t) override;
    std::int32_t StartFreshFrameGrab(std::int32_t) override;
    std::int32_t StopFrameGrab() override;
    // No buffer size is passed, and after a refusal the text may lack a terminator, so callers
    // check the result before reading it.
    std::int32_t GetDeviceModuleNoSerialNo(std::int32_t, char *, char *) override;
    std::int32_t GetDeviceProperty(std::int32_t, TDeviceProperty *) override;
    std::int32_t GetDeviceCalibrationReport(std::int32_t, char *Text, std::int32_t Size) override;
    std::int32_t GetDeviceCalibrationNotes(std::int32_t, char *Text, std::int32_t Size) override;
    std::int32_t SetDeviceActiveStatus(std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceAverageFrameNum(std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceWorkMode(std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceSoftTrigger(std::int32_t) override;
    std::int32_t SetDeviceExposureTime(std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceGPIOConfig(std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceGPIOInOut(std::int32_t, std::int32_t, std::uint8_t *) override;
    std::int32_t GetDeviceSpectrometerWavCalPara(std::int32_t, std::int32_t, double **) override;
    std::int32_t GetDeviceSpectrometerETCCalPara(std::int32_t, std::int32_t, TETCCalibPara *) override;
    std::int32_t GetDeviceSpectrometerRRCCalPara(std::int32_t, std::int32_t, TRRCCalibPara *) override;
    std::int32_t GetDeviceSpectrometerAICCalPara(std::int32_t, std::int32_t, TAICCalibPara *) override;
    std::int32_t SetDeviceSpectrometerAutoDarkStatus(std::int32_t, std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceSpectrometerETCStatus(std::int32_t, std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceSpectrometerRRCStatus(std::int32_t, std::int32_t, std::int32_t) override;
    std::int32_t SetDeviceSpectrometerDarkData(std::int32_t, std::int32_t, const double *) override;
    std::int32_t SetDeviceSpectrometerSoftBlackLevel(std::int32_t, std::int32_t, std::int32_t) override;
    std::int32_t SaveDeviceSpectrometerWavCalPara(std::int32_t, std::int32_t, const double *) override;
    std::int32_t SaveDeviceSpectrometerETCCalPara(std::int32_t, std::int32_t, const TETCCalibPara *) override;
    std::int32_t SaveDeviceSpectrometerETCCalData(std::int32_t, std::int32_t, const TETCCalibData *) override;
    // Takes parameters and data in one call, unlike the two separate saves above.
    std::int32_t SaveDeviceSpectrometerETCCalibration(std::int32_t, std::int32_t, const TETCCalibPara *,
                                                      const TETCCalibData *) override;
    std::int32_t SaveDeviceSpectrometerAICCalPara(std::int32_t, std::int32_t, const TAICCalibPara *) override;
};

} // namespace lumeris::test
