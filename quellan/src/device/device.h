// The identity of one enumerated device.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quellan {

// What the manager learns about a device before it becomes a camera.
struct TDeviceInfo {
    std::string ModuleNo;      // trimmed, as the device reports it
    std::string ModuleName;    // ModuleNameOf(ModuleNo)
    std::string SerialNo;      // trimmed
    std::int32_t DeviceNo = 0; // the engine's 1-based device number
};

class TDevice {
  public:
    explicit TDevice(TDeviceInfo Info) : Info_(std::move(Info)) {}

    const std::string &ModuleNo() const { return Info_.ModuleNo; }
    const std::string &ModuleName() const { return Info_.ModuleName; }
    const std::string &SerialNo() const { return Info_.SerialNo; }
    std::int32_t DeviceNo() const { return Info_.DeviceNo; }

  private:
    TDeviceInfo Info_;
};

} // namespace quellan
