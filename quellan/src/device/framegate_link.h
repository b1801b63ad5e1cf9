// The camera-engine calls that Quellan makes, behind one interface: the
// library uses Framegate's CCDUSB_ functions, tests put a fake engine in
// their place. Each method is the CCDUSB_ function of the same name, with
// its arguments and results.
#pragma once

#include <chrono>
#include <cstdint>

#include "ccdusb.h"

namespace quellan {

class Framegate {
  public:
    virtual ~Framegate() = default;

    virtual std::int32_t InitDevice() = 0;
    virtual std::int32_t UnInitDevice() = 0;
    virtual std::int32_t EngineInUse() = 0;
    // Buffers of at least 15 bytes.
    virtual std::int32_t GetModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) = 0;
    virtual std::int32_t AddDeviceToWorkingSet(std::int32_t Dev) = 0;
    virtual std::int32_t ActiveDeviceInWorkingSet(std::int32_t Dev, std::int32_t Active) = 0;
    virtual std::int32_t InstallFrameHooker(std::int32_t FrameType, TCameraFrameHooker Hooker) = 0;
    virtual std::int32_t InstallUSBDeviceHooker(TCameraUSBDeviceHooker Hooker) = 0;
    virtual std::int32_t StartCameraEngine(std::int32_t WindowHandle) = 0;
    virtual std::int32_t StopCameraEngine() = 0;
    virtual std::int32_t StartFrameGrab(std::int32_t FrameCount) = 0;
    virtual std::int32_t StartFreshFrameGrab(std::int32_t FrameCount) = 0;
    virtual std::int32_t StopFrameGrab() = 0;
    virtual std::int32_t ManualEnableCallBack() = 0;
    virtual std::int32_t SetBitMode(std::int32_t Dev, std::int32_t Bits) = 0;
    virtual std::int32_t SetCameraWorkMode(std::int32_t Dev, std::int32_t Mode) = 0;
    virtual std::int32_t SetExposureTime(std::int32_t Dev, std::int32_t Exposure,
                                         std::uint8_t Store) = 0;
    virtual std::int32_t SetGains(std::int32_t Dev, std::int32_t Red, std::int32_t Green,
                                  std::int32_t Blue) = 0;
    virtual std::int32_t SetFrameTime(std::int32_t Dev, std::int32_t FrameTime) = 0;
    virtual std::int32_t SetSoftTrigger(std::int32_t Dev) = 0;
    virtual std::int32_t SetOBDarkCompensation(std::int32_t Dev, std::int32_t On) = 0;
    virtual std::int32_t SetGPIOConifg(std::int32_t Dev, std::uint8_t Config) = 0;
    virtual std::int32_t SetGPIOInOut(std::int32_t Dev, std::uint8_t Outputs,
                                      std::uint8_t *Inputs) = 0;
    // Count (1..32) bytes at Address of device Dev's EEPROM; Count when done.
    virtual std::int32_t ReadPhysicalEeprom(std::int32_t Dev, std::int32_t Address,
                                            std::int32_t Count, std::uint8_t *Data) = 0;
    virtual std::int32_t WritePhysicalEeprom(std::int32_t Dev, std::int32_t Address,
                                             std::int32_t Count, const std::uint8_t *Data) = 0;

    // The pause between two delivery passes of a frame fetch that waits.
    virtual void Nap(std::chrono::milliseconds Time) = 0;
};

// The real engine.
Framegate &CcdusbFramegate();

} // namespace quellan
