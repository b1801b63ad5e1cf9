#include "library.h"

#include <cstdlib>

namespace quellan {
namespace {

// The callbacks installed in the engine. They run on the host's thread, and
// nothing thrown may travel back into the engine.
void DeviceFrameCallback(std::int32_t, std::int32_t, std::int32_t Column,
                         const TProcessedDataProperty *Attributes, const std::uint16_t *Data) {
    try {
        CameraManager().DeviceFrame(Column, Attributes, Data);
    } catch (...) {}
}

void USBDeviceCallback(std::int32_t Code) {
    try {
        CameraManager().USBDevice(Code);
    } catch (...) {}
}

void CloseSession() {
    try {
        CameraManager().UnInitDevice();
    } catch (...) {}
}

} // namespace

TCameraManager &CameraManager() {
    static TCameraManager Manager(CcdusbFramegate(), DeviceFrameCallback, USBDeviceCallback);
    return Manager;
}

void CloseAtExit() {
    static const bool Registered = std::atexit(CloseSession) == 0;
    (void)Registered;
}

} // namespace quellan
