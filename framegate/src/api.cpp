// The CCDUSB_ exports: argument checks in the documented order, then the call
// into the engine. No exception leaves the library.
#include <cstring>
#include <initializer_list>

#include "ccdusb.h"
#include "engine.h"

using framegate::engine;

namespace {

constexpr std::int32_t kSuccess = 1;
constexpr std::int32_t kInvalid = -1;
constexpr std::int32_t kNotPossible = -2;
constexpr std::int32_t kOutOfRange = -3;
// The result of a function whose work needs the running engine: no start can
// bring it about yet, so it fails as a call on a stopped engine does.
constexpr std::int32_t kEngineNotRunning = -1;
// The result of an EEPROM access, which the engine does not offer yet.
constexpr std::int32_t kNotReady = -1;

template <class Result, class Body>
Result guarded(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

// In 1..8 and among the cameras found; checked before anything else, so that a
// device that does not exist is refused alike by every function.
bool validDevice(std::int32_t dev) { return engine().devices().isValid(dev); }

// dev must be valid. The type is the one the last engine start decided.
bool isType(std::int32_t dev, std::initializer_list<int> types) {
  const int type = engine().devices().slot(dev).cameraType;
  for (int t : types)
    if (t == type) return true;
  return false;
}

void clearIdentityBuffer(char* buffer) { std::memset(buffer, 0, 15); }

void copyIdentityField(const std::array<char, 14>& field, char* buffer) {
  std::memcpy(buffer, field.data(), field.size());
  buffer[field.size()] = '\0';
}

// The EEPROM address window: from 0x3100, or 0x4000 on a camera with the flag,
// to 0xFFFF; 1..32 bytes.
bool eepromRangeOk(std::int32_t dev, std::int32_t address, std::int32_t count) {
  const std::int32_t lowest = engine().devices().slot(dev).eepromFlag ? 0x4000 : 0x3100;
  return address >= lowest && address < 0x10000 && count >= 1 && count <= 32;
}

}  // namespace

extern "C" {

std::int32_t CCDUSB_InitDevice(void) {
  return guarded<std::int32_t>(0, [] { return engine().initDevice(); });
}

std::int32_t CCDUSB_UnInitDevice(void) {
  return guarded<std::int32_t>(0, [] {
    engine().uninitDevice();
    return 0;
  });
}

std::int32_t CCDUSB_GetModuleNoSerialNo(std::int32_t dev, char* moduleNo, char* serialNo) {
  if (!validDevice(dev) || !moduleNo || !serialNo) return kInvalid;
  return guarded<std::int32_t>(kNotPossible, [&] {
    // Emptied first: a failed read must not leave bytes that pass for a name.
    clearIdentityBuffer(moduleNo);
    clearIdentityBuffer(serialNo);
    const auto identity = engine().readIdentity(dev);
    if (!identity) return kNotPossible;
    copyIdentityField(identity->moduleNo, moduleNo);
    copyIdentityField(identity->serialNo, serialNo);
    return kSuccess;
  });
}

std::int32_t CCDUSB_GetDeviceFirmwareVersion(std::int32_t dev) {
  if (!validDevice(dev)) return kInvalid;
  return guarded<std::int32_t>(kNotPossible, [&] {
    const auto version =
        engine().readFirmwareVersion(dev, framegate::ep1::FirmwareField::UsbController);
    return version ? *version : kNotPossible;
  });
}

std::int32_t CCDUSB_AddDeviceToWorkingSet(std::int32_t dev) {
  if (!validDevice(dev)) return kInvalid;
  // A running engine has sized its queues and buffers without this device.
  if (engine().running()) return kNotPossible;
  engine().devices().add(dev);
  return kSuccess;
}

std::int32_t CCDUSB_RemoveDeviceFromWorkingSet(std::int32_t dev) {
  if (!validDevice(dev)) return kInvalid;
  engine().devices().remove(dev);
  return kSuccess;
}

std::int32_t CCDUSB_ActiveDeviceInWorkingSet(std::int32_t dev, std::int32_t active) {
  if (!validDevice(dev)) return kInvalid;
  return engine().devices().activate(dev, active == 1) ? kSuccess : kInvalid;
}

std::int32_t CCDUSB_StartCameraEngine(std::int32_t) { return kEngineNotRunning; }

std::int32_t CCDUSB_StopCameraEngine(void) {
  // Stopping a stopped engine does nothing.
  return kSuccess;
}

std::int32_t CCDUSB_StartFrameGrab(std::int32_t) { return kEngineNotRunning; }

std::int32_t CCDUSB_StopFrameGrab(void) { return kEngineNotRunning; }

std::uint16_t* CCDUSB_GetCurrentFrame(std::int32_t, std::uint16_t**) { return nullptr; }

std::int32_t CCDUSB_ManualEnableCallBack(void) {
  // With the engine stopped a delivery pass has nothing to deliver.
  return kSuccess;
}

std::int32_t CCDUSB_InstallFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker) {
  if (frameType != 0 && frameType != 1) return kInvalid;
  engine().installFrameHooker(frameType, hooker);
  return kSuccess;
}

std::int32_t CCDUSB_InstallUSBDeviceHooker(TCameraUSBDeviceHooker hooker) {
  engine().installDeviceHooker(hooker);
  return kSuccess;
}

std::int32_t CCDUSB_SetBitMode(std::int32_t dev, std::int32_t) {
  if (!validDevice(dev)) return kInvalid;
  if (isType(dev, {1, 2})) return kNotPossible;
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetCameraWorkMode(std::int32_t, std::int32_t) { return kEngineNotRunning; }

std::int32_t CCDUSB_SetExposureTime(std::int32_t, std::int32_t, std::uint8_t) {
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetGains(std::int32_t dev, std::int32_t, std::int32_t, std::int32_t) {
  if (!validDevice(dev)) return kInvalid;
  if (isType(dev, {1, 2})) return kNotPossible;
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetFrameTime(std::int32_t dev, std::int32_t) {
  if (!validDevice(dev)) return kInvalid;
  if (!isType(dev, {5})) return kNotPossible;
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetSoftTrigger(std::int32_t) { return kEngineNotRunning; }

std::int32_t CCDUSB_SetTriggerBurstCount(std::int32_t, std::int32_t) { return kEngineNotRunning; }

std::int32_t CCDUSB_SetTriggerBurstFrameTime(std::int32_t, std::int32_t) {
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetOBDarkCompensation(std::int32_t dev, std::int32_t) {
  if (!validDevice(dev)) return kInvalid;
  if (!isType(dev, {4})) return kNotPossible;
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetGPIOConifg(std::int32_t, std::uint8_t) { return kEngineNotRunning; }

std::int32_t CCDUSB_SetGPIOInOut(std::int32_t, std::uint8_t, std::uint8_t*) {
  return kEngineNotRunning;
}

std::int32_t CCDUSB_GetFrameSetting(std::int32_t, TFrameSetting*) { return kEngineNotRunning; }

std::int32_t CCDUSB_SetFrameSetting(std::int32_t, const TFrameSetting*) {
  return kEngineNotRunning;
}

std::int32_t CCDUSB_SetResolution(void) { return kSuccess; }

std::int32_t CCDUSB_WritePhysicalEeprom(std::int32_t dev, std::int32_t address, std::int32_t count,
                                        const std::uint8_t* data) {
  if (!validDevice(dev) || !data) return kInvalid;
  if (!eepromRangeOk(dev, address, count)) return kOutOfRange;
  return kNotReady;
}

std::int32_t CCDUSB_ReadPhysicalEeprom(std::int32_t dev, std::int32_t address, std::int32_t count,
                                       std::uint8_t* data) {
  if (!validDevice(dev) || !data) return kInvalid;
  if (!eepromRangeOk(dev, address, count)) return kOutOfRange;
  return kNotReady;
}

std::int32_t CCDUSB_ShowFactoryControlPanel(std::int32_t, const char*) {
  return kEngineNotRunning;
}

std::int32_t CCDUSB_HideFactoryControlPanel(void) {
  // Hiding does nothing while the engine, and with it the panel, is stopped.
  return kSuccess;
}

}  // extern "C"
