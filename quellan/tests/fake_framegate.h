// A camera engine for tests: a list of devices to find, results to give, and
// a log of every call Quellan makes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framegate_link.h"

namespace quellan::test {

class FakeFramegate final : public Framegate {
  public:
    struct Device {
        std::string ModuleNo;
        std::string SerialNo;
        bool Answers = true; // the identity read succeeds
    };

    // Found by InitDevice, device number = position + 1.
    std::vector<Device> Devices;
    std::int32_t EngineStartResult = 1;
    // What EngineInUse reports: 1 as when another process holds the engine.
    std::int32_t InUse = 0;
    // Device numbers whose activation is refused.
    std::set<std::int32_t> RefuseActivation;
    // What the queued setters return.
    std::int32_t SetterResult = 1;
    // What the GPIO read finds.
    std::uint8_t GPIOInputs = 0;
    // Runs in every delivery pass, as the engine would deliver frames there.
    std::function<void()> OnDeliveryPass;
    // Page exchanges that fail, as (device number, address).
    std::set<std::pair<std::int32_t, std::int32_t>> FailEepromRead;
    std::set<std::pair<std::int32_t, std::int32_t>> FailEepromWrite;

    // "Name(arg,arg)" per call, in order.
    std::vector<std::string> Calls;
    int DeliveryPasses = 0;
    int Naps = 0;
    std::chrono::milliseconds LastNap{0};
    TCameraFrameHooker FrameHooker = nullptr;
    // EEPROM page exchanges per device number.
    std::map<std::int32_t, int> EepromReads;
    std::map<std::int32_t, int> EepromWrites;

    // Device Dev's 64 KiB EEPROM, blank (0xFF) until written.
    std::vector<std::uint8_t> &Eeprom(std::int32_t Dev);

    // How many calls start with Prefix.
    std::size_t Count(const std::string &Prefix) const;
    bool Called(const std::string &Call) const;

    std::int32_t InitDevice() override;
    std::int32_t UnInitDevice() override;
    std::int32_t GetModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) override;
    std::int32_t AddDeviceToWorkingSet(std::int32_t Dev) override;
    std::int32_t ActiveDeviceInWorkingSet(std::int32_t Dev, std::int32_t Active) override;
    std::int32_t InstallFrameHooker(std::int32_t FrameType, TCameraFrameHooker Hooker) override;
    std::int32_t InstallUSBDeviceHooker(TCameraUSBDeviceHooker Hooker) override;
    std::int32_t StartCameraEngine(std::int32_t WindowHandle) override;
    std::int32_t StopCameraEngine() override;
    std::int32_t StartFrameGrab(std::int32_t FrameCount) override;
    std::int32_t StartFreshFrameGrab(std::int32_t FrameCount) override;
    std::int32_t EngineInUse() override;
    std::int32_t StopFrameGrab() override;
    std::int32_t ManualEnableCallBack() override;
    std::int32_t SetBitMode(std::int32_t Dev, std::int32_t Bits) override;
    std::int32_t SetCameraWorkMode(std::int32_t Dev, std::int32_t Mode) override;
    std::int32_t SetExposureTime(std::int32_t Dev, std::int32_t Exposure,
                                 std::uint8_t Store) override;
    std::int32_t SetGains(std::int32_t Dev, std::int32_t Red, std::int32_t Green,
                          std::int32_t Blue) override;
    std::int32_t SetFrameTime(std::int32_t Dev, std::int32_t FrameTime) override;
    std::int32_t SetSoftTrigger(std::int32_t Dev) override;
    std::int32_t SetOBDarkCompensation(std::int32_t Dev, std::int32_t On) override;
    std::int32_t SetGPIOConifg(std::int32_t Dev, std::uint8_t Config) override;
    std::int32_t SetGPIOInOut(std::int32_t Dev, std::uint8_t Outputs,
                              std::uint8_t *Inputs) override;
    std::int32_t ReadPhysicalEeprom(std::int32_t Dev, std::int32_t Address, std::int32_t Count,
                                    std::uint8_t *Data) override;
    std::int32_t WritePhysicalEeprom(std::int32_t Dev, std::int32_t Address, std::int32_t Count,
                                     const std::uint8_t *Data) override;
    void Nap(std::chrono::milliseconds Time) override;

  private:
    std::int32_t Log(std::string Call, std::int32_t Result);
    bool Known(std::int32_t Dev) const {
        return Dev >= 1 && Dev <= 8 && Dev <= static_cast<std::int32_t>(Devices.size());
    }
    // The engine's result for an EEPROM exchange that it refuses before
    // reaching the device; 0 for one that goes through.
    std::int32_t EepromRefusal(std::int32_t Dev, std::int32_t Address, std::int32_t Count,
                               const void *Data) const;

    std::map<std::int32_t, std::vector<std::uint8_t>> Eeproms_;
};

} // namespace quellan::test
