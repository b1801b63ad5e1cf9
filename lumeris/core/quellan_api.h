// The application's one way to the spectrometer library: a thin C++ facade
// over the KVLYN_ calls it uses, with the same arguments and results, so
// that tests can put a recording fake in its place.
#pragma once

#include "kv_records.h"

#include <cstdint>

namespace lumeris {

// The calls are pure virtual, so an implementation that lacks one cannot be instantiated: a call
// added here must also be added to the facade and to the fakes. Status comes back as a plain
// integer, and the interface itself defines no exceptions or error type.
class IQuellan {
  public:
    // Virtual, so that deleting an implementation through an IQuellan pointer runs its own
    // destructor.
    virtual ~IQuellan() = default;

    virtual std::int32_t InitDevice(std::int32_t ParentHandle) = 0;
    virtual std::int32_t UnInitDevice() = 0;
    virtual std::int32_t DeviceInUse() = 0;
    // Installed for one Dev, unlike the two hooks below, which name no device.
    virtual std::int32_t InstallDeviceFrameHooker(std::int32_t Dev, TSpectrometerFrameHooker Hooker) = 0;
    virtual std::int32_t InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker Hooker) = 0;
    virtual std::int32_t InstallMsgHooker(TSpectrometerMsgHooker Hooker) = 0;

    virtual std::int32_t StartFrameGrab(std::int32_t Mode) = 0;
    virtual std::int32_t StartFreshFrameGrab(std::int32_t Mode) = 0;
    virtual std::int32_t StopFrameGrab() = 0;

    // No sizes are passed, so both buffers must already have room for whatever the library writes.
    virtual std::int32_t GetDeviceModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) = 0;
    virtual std::int32_t GetDeviceProperty(std::int32_t Dev, TDeviceProperty *Property) = 0;

    virtual std::int32_t SetDeviceActiveStatus(std::int32_t Dev, std::int32_t Active) = 0;
    virtual std::int32_t SetDeviceAverageFrameNum(std::int32_t Dev, std::int32_t FrameNum) = 0;
    virtual std::int32_t SetDeviceWorkMode(std::int32_t Dev, std::int32_t Mode) = 0;
    virtual std::int32_t SetDeviceSoftTrigger(std::int32_t Dev) = 0;
    virtual std::int32_t SetDeviceExposureTime(std::int32_t Dev, std::int32_t Exposure) = 0;
    virtual std::int32_t SetDeviceGPIOConfig(std::int32_t Dev, std::int32_t Config) = 0;
    // Outputs goes in by value, while Inputs is a pointer through which the same call can hand
    // bytes back.
    virtual std::int32_t SetDeviceGPIOInOut(std::int32_t Dev, std::int32_t Outputs, std::uint8_t *Inputs) = 0;

    // Here and in the next call the buffer's size travels with it, unlike in
    // GetDeviceModuleNoSerialNo.
    virtual std::int32_t GetDeviceCalibrationReport(std::int32_t Dev, char *Text, std::int32_t Size) = 0;
    virtual std::int32_t GetDeviceCalibrationNotes(std::int32_t Dev, char *Text, std::int32_t Size) = 0;
    // The double pointer lets the call hand out the address of the coefficients instead of filling
    // an array of the caller's; the three calls below take a pointer to a record.
    virtual std::int32_t GetDeviceSpectrometerWavCalPara(std::int32_t Dev, std::int32_t Slice, double **Coefs) = 0;
    virtual std::int32_t GetDeviceSpectrometerETCCalPara(std::int32_t Dev, std::int32_t Slice, TETCCalibPara *Para) = 0;
    virtual std::int32_t GetDeviceSpectrometerRRCCalPara(std::int32_t Dev, std::int32_t Slice, TRRCCalibPara *Para) = 0;
    virtual std::int32_t GetDeviceSpectrometerAICCalPara(std::int32_t Dev, std::int32_t Slice, TAICCalibPara *Para) = 0;

    // On is an integer as in the C interface; a bool argument converts to 0 or 1.
    virtual std::int32_t SetDeviceSpectrometerAutoDarkStatus(std::int32_t Dev, std::int32_t Slice, std::int32_t On) = 0;
    virtual std::int32_t SetDeviceSpectrometerETCStatus(std::int32_t Dev, std::int32_t Slice, std::int32_t On) = 0;
    virtual std::int32_t SetDeviceSpectrometerRRCStatus(std::int32_t Dev, std::int32_t Slice, std::int32_t On) = 0;
    // No element count goes with Dark, so the array's length has to match what the library expects
    // for that device and slice.
    virtual std::int32_t SetDeviceSpectrometerDarkData(std::int32_t Dev, std::int32_t Slice, const double *Dark) = 0;
    virtual std::int32_t SetDeviceSpectrometerSoftBlackLevel(std::int32_t Dev, std::int32_t Slice,
                                                             std::int32_t Level) = 0;

    // The Save calls take pointers to const: the caller's coefficients and records are input only.
    virtual std::int32_t SaveDeviceSpectrometerWavCalPara(std::int32_t Dev, std::int32_t Slice,
                                                          const double *Coefs) = 0;
    virtual std::int32_t SaveDeviceSpectrometerETCCalPara(std::int32_t Dev, std::int32_t Slice,
                                                          const TETCCalibPara *Para) = 0;
    virtual std::int32_t SaveDeviceSpectrometerETCCalData(std::int32_t Dev, std::int32_t Slice,
                                                          const TETCCalibData *Data) = 0;
    // Takes parameters and data together, where the two calls above take one of them each.
    virtual std::int32_t SaveDeviceSpectrometerETCCalibration(std::int32_t Dev, std::int32_t Slice,
                                                              const TETCCalibPara *Para, const TETCCalibData *Data) = 0;
    virtual std::int32_t SaveDeviceSpectrometerAICCalPara(std::int32_t Dev, std::int32_t Slice,
                                                          const TAICCalibPara *Para) = 0;
};

// The facade over the linked library.
IQuellan &QuellanLibrary();

} // namespace lumeris
