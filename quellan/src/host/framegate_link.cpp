#include "framegate_link.h"

#include <thread>

namespace quellan {
namespace {

class TCcdusbFramegate final : public Framegate {
  public:
    std::int32_t InitDevice() override { return CCDUSB_InitDevice(); }
    std::int32_t UnInitDevice() override { return CCDUSB_UnInitDevice(); }
    std::int32_t EngineInUse() override { return CCDUSB_EngineInUse(); }
    std::int32_t GetModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) override {
        return CCDUSB_GetModuleNoSerialNo(Dev, ModuleNo, SerialNo);
    }
    std::int32_t AddDeviceToWorkingSet(std::int32_t Dev) override {
        return CCDUSB_AddDeviceToWorkingSet(Dev);
    }
    std::int32_t ActiveDeviceInWorkingSet(std::int32_t Dev, std::int32_t Active) override {
        return CCDUSB_ActiveDeviceInWorkingSet(Dev, Active);
    }
    std::int32_t InstallFrameHooker(std::int32_t FrameType, TCameraFrameHooker Hooker) override {
        return CCDUSB_InstallFrameHooker(FrameType, Hooker);
    }
    std::int32_t InstallUSBDeviceHooker(TCameraUSBDeviceHooker Hooker) override {
        return CCDUSB_InstallUSBDeviceHooker(Hooker);
    }
    std::int32_t StartCameraEngine(std::int32_t WindowHandle) override {
        return CCDUSB_StartCameraEngine(WindowHandle);
    }
    std::int32_t StopCameraEngine() override { return CCDUSB_StopCameraEngine(); }
    std::int32_t StartFrameGrab(std::int32_t FrameCount) override {
        return CCDUSB_StartFrameGrab(FrameCount);
    }
    std::int32_t StartFreshFrameGrab(std::int32_t FrameCount) override {
        return CCDUSB_StartFreshFrameGrab(FrameCount);
    }
    std::int32_t StopFrameGrab() override { return CCDUSB_StopFrameGrab(); }
    std::int32_t ManualEnableCallBack() override { return CCDUSB_ManualEnableCallBack(); }
    std::int32_t SetBitMode(std::int32_t Dev, std::int32_t Bits) override {
        return CCDUSB_SetBitMode(Dev, Bits);
    }
    std::int32_t SetCameraWorkMode(std::int32_t Dev, std::int32_t Mode) override {
        return CCDUSB_SetCameraWorkMode(Dev, Mode);
    }
    std::int32_t SetExposureTime(std::int32_t Dev, std::int32_t Exposure,
                                 std::uint8_t Store) override {
        return CCDUSB_SetExposureTime(Dev, Exposure, Store);
    }
    std::int32_t SetGains(std::int32_t Dev, std::int32_t Red, std::int32_t Green,
                          std::int32_t Blue) override {
        return CCDUSB_SetGains(Dev, Red, Green, Blue);
    }
    std::int32_t SetFrameTime(std::int32_t Dev, std::int32_t FrameTime) override {
        return CCDUSB_SetFrameTime(Dev, FrameTime);
    }
    std::int32_t SetSoftTrigger(std::int32_t Dev) override { return CCDUSB_SetSoftTrigger(Dev); }
    std::int32_t SetOBDarkCompensation(std::int32_t Dev, std::int32_t On) override {
        return CCDUSB_SetOBDarkCompensation(Dev, On);
    }
    std::int32_t SetGPIOConifg(std::int32_t Dev, std::uint8_t Config) override {
        return CCDUSB_SetGPIOConifg(Dev, Config);
    }
    std::int32_t SetGPIOInOut(std::int32_t Dev, std::uint8_t Outputs,
                              std::uint8_t *Inputs) override {
        return CCDUSB_SetGPIOInOut(Dev, Outputs, Inputs);
    }
    std::int32_t ReadPhysicalEeprom(std::int32_t Dev, std::int32_t Address, std::int32_t Count,
                                    std::uint8_t *Data) override {
        return CCDUSB_ReadPhysicalEeprom(Dev, Address, Count, Data);
    }
    std::int32_t WritePhysicalEeprom(std::int32_t Dev, std::int32_t Address, std::int32_t Count,
                                     const std::uint8_t *Data) override {
        return CCDUSB_WritePhysicalEeprom(Dev, Address, Count, Data);
    }
    void Nap(std::chrono::milliseconds Time) override { std::this_thread::sleep_for(Time); }
};

} // namespace

Framegate &CcdusbFramegate() {
    static TCcdusbFramegate Link;
    return Link;
}

} // namespace quellan
