/*
 * Stands in for the spectrometer library in tests, with no device behind it. Each library call
 * appends its own name to Calls, so a test can check which calls were made and in what order, and
 * then answers with a fixed value or from a member such as SetterResult or Property. Some calls
 * also keep what they were given, as ExposuresSent and the LastSaved members do. Nothing that is
 * set or saved changes what the Get calls report later, and no call depends on an earlier one.
 */
#include "fake_quellan.h"

#include "kv_lparray.h"

#include <algorithm>
#include <cstring>

namespace lumeris::test {

// PixelCount is also the length that the RRC and AIC getters demand of the caller's Coefs array,
// and ExposureTimeStep the step to which SetDeviceExposureTime rounds. A test that changes either
// changes those answers too.
FakeQuellan::FakeQuellan() {
    Property.PixelCount = 2048;
    Property.RowCount = 1;
    Property.MaxExposureTime = 65000000;
    Property.MinExposureTime = 10;
    Property.ExposureTimeStep = 10;
    Property.SliceCount = 1;
}

bool FakeQuellan::Called(const std::string &Name) const { return CallCount(Name) > 0; }

// Compares whole names, spelled as the methods are, so counting "StartFrameGrab" leaves out
// "StartFreshFrameGrab".
std::size_t FakeQuellan::CallCount(const std::string &Name) const {
    return static_cast<std::size_t>(std::count(Calls.begin(), Calls.end(), Name));
}

std::int32_t FakeQuellan::InitDevice(std::int32_t) {
    Calls.push_back("InitDevice");
    return DeviceCount;
}
std::int32_t FakeQuellan::UnInitDevice() {
    Calls.push_back("UnInitDevice");
    return 1;
}
std::int32_t FakeQuellan::DeviceInUse() {
    Calls.push_back("DeviceInUse");
    return InUse;
}
// The three Install calls do not keep the hooker they are given, so the fake never calls back;
// frames and messages have to reach the code under test another way.
std::int32_t FakeQuellan::InstallDeviceFrameHooker(std::int32_t, TSpectrometerFrameHooker) {
    Calls.push_back("InstallDeviceFrameHooker");
    return 1;
}
std::int32_t FakeQuellan::InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker) {
    Calls.push_back("InstallUSBDeviceHooker");
    return 1;
}
std::int32_t FakeQuellan::InstallMsgHooker(TSpectrometerMsgHooker) {
    Calls.push_back("InstallMsgHooker");
    return 1;
}
std::int32_t FakeQuellan::StartFrameGrab(std::int32_t) {
    Calls.push_back("StartFrameGrab");
    return StartGrabResult;
}
// Gives the same result as StartFrameGrab; only the name in Calls tells which kind of grab was
// started.
std::int32_t FakeQuellan::StartFreshFrameGrab(std::int32_t) {
    Calls.push_back("StartFreshFrameGrab");
    return StartGrabResult;
}
std::int32_t FakeQuellan::StopFrameGrab() {
    Calls.push_back("StopFrameGrab");
    return 1;
}
std::int32_t FakeQuellan::GetDeviceModuleNoSerialNo(std::int32_t, char *Module, char *Serial) {
    Calls.push_back("GetDeviceModuleNoSerialNo");
    // strncpy writes no terminator when the text has 16 characters or more, hence the explicit
    // zero at index 16. Both buffers must hold at least 17 bytes.
    std::strncpy(Module, ModuleNo.c_str(), 16);
    Module[16] = '\0';
    std::strncpy(Serial, SerialNo.c_str(), 16);
    Serial[16] = '\0';
    return 1;
}
namespace {
// Returns the full length of the text, not the number of bytes copied, so a caller can ask for the
// size with a null Text or a Size of 0. "HELLO" with Size 4 copies "HEL" and a terminator and
// returns 5.
std::int32_t CopyText(const std::string &From, char *Text, std::int32_t Size) {
    if (Text && Size > 0) {
        const std::size_t n = std::min(From.size(), static_cast<std::size_t>(Size) - 1);
        std::copy_n(From.data(), n, Text);
        Text[n] = '\0';
    }
    return static_cast<std::int32_t>(From.size());
}
} // namespace

std::int32_t FakeQuellan::GetDeviceCalibrationReport(std::int32_t, char *Text, std::int32_t Size) {
    Calls.push_back("GetDeviceCalibrationReport");
    return CopyText(CalibrationReport, Text, Size);
}
std::int32_t FakeQuellan::GetDeviceCalibrationNotes(std::int32_t, char *Text, std::int32_t Size) {
    Calls.push_back("GetDeviceCalibrationNotes");
    return CopyText(CalibrationNotes, Text, Size);
}

std::int32_t FakeQuellan::GetDeviceProperty(std::int32_t, TDeviceProperty *P) {
    Calls.push_back("GetDeviceProperty");
    // The caller's record is filled only when the result is 1; with another result it stays as it
    // was.
    if (PropertyResult == 1) *P = Property;
    return PropertyResult;
}
std::int32_t FakeQuellan::SetDeviceActiveStatus(std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceActiveStatus");
    return 1;
}
// SetterResult is shared by the plain setters, so a test that makes one fail makes them all fail.
// The RRC status, the dark data and the soft black level have results of their own.
std::int32_t FakeQuellan::SetDeviceAverageFrameNum(std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceAverageFrameNum");
    return SetterResult;
}
std::int32_t FakeQuellan::SetDeviceWorkMode(std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceWorkMode");
    return SetterResult;
}
std::int32_t FakeQuellan::SetDeviceSoftTrigger(std::int32_t) {
    Calls.push_back("SetDeviceSoftTrigger");
    return SetterResult;
}
std::int32_t FakeQuellan::SetDeviceExposureTime(std::int32_t, std::int32_t Exposure) {
    Calls.push_back("SetDeviceExposureTime");
    // Recorded as requested, before rounding, and also when the call goes on to fail.
    ExposuresSent.push_back(Exposure);
    if (SetterResult != 1) return -1;
    // At least 1, so a Property with a step of 0 does not lead to a division by zero.
    const std::int32_t step = std::max(Property.ExposureTimeStep, 1);
    // Integer division rounds down to a whole step: with a step of 10, 1234 returns 1230.
    return Exposure / step * step;
}
std::int32_t FakeQuellan::SetDeviceGPIOConfig(std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceGPIOConfig");
    return SetterResult;
}
std::int32_t FakeQuellan::SetDeviceGPIOInOut(std::int32_t, std::int32_t, std::uint8_t *In) {
    // The inputs are written even when SetterResult reports a failure, so In must point to a byte
    // in either case.
    Calls.push_back("SetDeviceGPIOInOut");
    *In = GPIOInputs;
    return SetterResult;
}
std::int32_t FakeQuellan::GetDeviceSpectrometerWavCalPara(std::int32_t, std::int32_t, double **C) {
    // Hands out a pointer into the fake's own WavCoefs, not a copy: the caller must not free it or
    // use it after the fake is gone.
    Calls.push_back("GetDeviceSpectrometerWavCalPara");
    *C = HasWavCal ? WavCoefs.data() : nullptr;
    return HasWavCal ? 1 : -1;
}
std::int32_t FakeQuellan::GetDeviceSpectrometerETCCalPara(std::int32_t, std::int32_t, TETCCalibPara *P) {
    Calls.push_back("GetDeviceSpectrometerETCCalPara");
    *P = ETC;
    return 1;
}
std::int32_t FakeQuellan::GetDeviceSpectrometerRRCCalPara(std::int32_t, std::int32_t, TRRCCalibPara *P) {
    Calls.push_back("GetDeviceSpectrometerRRCCalPara");
    // The caller brings Coefs as a length-prefixed array of PixelCount values. On success the
    // coefficients stay untouched and Valid is 0, so the device answers but has no RRC
    // calibration.
    if (kv_lparray_count(P->Coefs) != Property.PixelCount) return -1;
    P->Valid = 0;
    return 1;
}
std::int32_t FakeQuellan::GetDeviceSpectrometerAICCalPara(std::int32_t, std::int32_t, TAICCalibPara *P) {
    Calls.push_back("GetDeviceSpectrometerAICCalPara");
    if (kv_lparray_count(P->Coefs) != Property.PixelCount) return -1;
    // A missing calibration is still a successful call: it returns 1 with Valid 0 and leaves Coefs
    // alone. Otherwise each pixel gets the same AICCoef.
    P->Valid = AICValid ? 1 : 0;
    P->UnitIndex = AICUnit;
    if (AICValid) std::fill_n(P->Coefs, Property.PixelCount, AICCoef);
    return 1;
}
std::int32_t FakeQuellan::SetDeviceSpectrometerAutoDarkStatus(std::int32_t, std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceSpectrometerAutoDarkStatus");
    return SetterResult;
}
std::int32_t FakeQuellan::SetDeviceSpectrometerETCStatus(std::int32_t, std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceSpectrometerETCStatus");
    return SetterResult;
}
std::int32_t FakeQuellan::SetDeviceSpectrometerRRCStatus(std::int32_t, std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceSpectrometerRRCStatus");
    return RRCStatusResult;
}
std::int32_t FakeQuellan::SetDeviceSpectrometerDarkData(std::int32_t, std::int32_t, const double *) {
    Calls.push_back("SetDeviceSpectrometerDarkData");
    return DarkDataResult;
}
std::int32_t FakeQuellan::SetDeviceSpectrometerSoftBlackLevel(std::int32_t, std::int32_t, std::int32_t) {
    Calls.push_back("SetDeviceSpectrometerSoftBlackLevel");
    return SoftBlackLevelResult;
}
std::int32_t FakeQuellan::SaveDeviceSpectrometerWavCalPara(std::int32_t, std::int32_t, const double *C) {
    Calls.push_back("SaveDeviceSpectrometerWavCalPara");
    // Copies the values, as the caller's array may be gone when a test looks at them; C must point
    // to at least 8 doubles.
    LastSavedWavCoefs.assign(C, C + 8);
    return SaveResult;
}
std::int32_t FakeQuellan::SaveDeviceSpectrometerETCCalPara(std::int32_t, std::int32_t, const TETCCalibPara *) {
    Calls.push_back("SaveDeviceSpectrometerETCCalPara");
    return SaveResult;
}
std::int32_t FakeQuellan::SaveDeviceSpectrometerETCCalData(std::int32_t, std::int32_t, const TETCCalibData *D) {
    Calls.push_back("SaveDeviceSpectrometerETCCalData");
    // Outputs and ExposureTimes belong together in pairs, so the shorter one decides: 10 outputs
    // with 9 times count as 9. It is noted even if SaveResult is a failure.
    LastSavedETCDataCount = std::min(kv_lparray_count(D->Outputs), kv_lparray_count(D->ExposureTimes));
    return SaveResult;
}
std::int32_t FakeQuellan::SaveDeviceSpectrometerETCCalibration(std::int32_t, std::int32_t, const TETCCalibPara *,
                                                               const TETCCalibData *D) {
    Calls.push_back("SaveDeviceSpectrometerETCCalibration");
    // Overwrites the same count as the data-only save above, so Calls has to show which of the two
    // set it.
    LastSavedETCDataCount = std::min(kv_lparray_count(D->Outputs), kv_lparray_count(D->ExposureTimes));
    return SaveResult;
}
std::int32_t FakeQuellan::SaveDeviceSpectrometerAICCalPara(std::int32_t, std::int32_t, const TAICCalibPara *P) {
    Calls.push_back("SaveDeviceSpectrometerAICCalPara");
    // Only the number of coefficients is kept, not their values.
    LastSavedAICCount = kv_lparray_count(P->Coefs);
    return SaveResult;
}

} // namespace lumeris::test
