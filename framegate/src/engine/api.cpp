// The CCDUSB_ exports: argument checks in the documented order, then the call
// into the engine. No exception leaves the library.
#include <cstring>
#include <memory>
#include <span>

#include "camera_types.h"
#include "ccdusb.h"
#include "engine.h"
#include "setting_rules.h"

using framegate::engine;

namespace {

constexpr std::int32_t kSuccess = 1;
constexpr std::int32_t kInvalid = -1;
constexpr std::int32_t kNotPossible = -2;
constexpr std::int32_t kOutOfRange = -3;
// The result of a function whose work needs the running engine while it is stopped.
constexpr std::int32_t kEngineNotRunning = -1;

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
const framegate::CameraTraits& traitsOf(std::int32_t dev) {
  return framegate::traitsOf(engine().devices().slot(dev).cameraType);
}

int typeOf(std::int32_t dev) { return engine().devices().slot(dev).cameraType; }

// A setter's result: its commands queued, or refused on a full queue.
std::int32_t queued(bool ok) { return ok ? kSuccess : kNotPossible; }

// Runs a setter of device dev (valid) on the running engine: -1 when the
// engine is stopped, -2 should anything fail unexpectedly.
template <class Setter>
std::int32_t onRunningEngine(Setter setter) {
  return guarded<std::int32_t>(kNotPossible, [&] {
    const std::shared_ptr<framegate::RunningEngine> running = engine().runningEngine();
    return running ? setter(*running) : kEngineNotRunning;
  });
}

void clearIdentityBuffer(char* buffer) { std::memset(buffer, 0, 15); }

void copyIdentityField(const std::array<char, 14>& field, char* buffer) {
  std::memcpy(buffer, field.data(), field.size());
  buffer[field.size()] = '\0';
}

// The EEPROM address window: from 0x3100, or 0x4000 on a camera with the flag,
// to 0xFFFF, the whole page inside it; 1..32 bytes.
bool eepromRangeOk(std::int32_t dev, std::int32_t address, std::int32_t count) {
  const std::int32_t lowest = engine().devices().slot(dev).eepromFlag ? 0x4000 : 0x3100;
  return address >= lowest && count >= 1 && count <= 32 && address + count <= 0x10000;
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

std::int32_t CCDUSB_StartCameraEngine(std::int32_t) {
  // Nothing is started when the engine's memory cannot be had.
  return guarded<std::int32_t>(kNotPossible, [] { return engine().startEngine(); });
}

std::int32_t CCDUSB_StopCameraEngine(void) {
  // Stopping a stopped engine does nothing.
  return guarded<std::int32_t>(kSuccess, [] {
    engine().stopEngine();
    return kSuccess;
  });
}

std::int32_t CCDUSB_StartFrameGrab(std::int32_t frameCount) {
  return guarded<std::int32_t>(kNotPossible, [&] { return engine().startFrameGrab(frameCount); });
}

std::int32_t CCDUSB_StopFrameGrab(void) {
  return guarded<std::int32_t>(kNotPossible, [] { return engine().stopFrameGrab(); });
}

std::uint16_t* CCDUSB_GetCurrentFrame(std::int32_t dev, std::uint16_t** out) {
  if (!validDevice(dev) || !out) return nullptr;
  return guarded<std::uint16_t*>(nullptr, [&]() -> std::uint16_t* {
    std::uint16_t* frame = engine().currentFrame(dev);
    if (frame) *out = frame;
    return frame;
  });
}

std::int32_t CCDUSB_ManualEnableCallBack(void) {
  // With the engine stopped there is nothing to deliver.
  return guarded<std::int32_t>(kSuccess, [] {
    engine().manualDelivery();
    return kSuccess;
  });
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

std::int32_t CCDUSB_SetBitMode(std::int32_t dev, std::int32_t bits) {
  if (!validDevice(dev)) return kInvalid;
  if (traitsOf(dev).bitMode == framegate::Support::Refused) return kNotPossible;
  return onRunningEngine([&](framegate::RunningEngine& running) { return running.setBitMode(dev, bits); });
}

std::int32_t CCDUSB_SetCameraWorkMode(std::int32_t dev, std::int32_t mode) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (mode < 0) return kOutOfRange;
    return queued(running.imageCtl.SetWorkMode(dev, mode != 0));
  });
}

std::int32_t CCDUSB_SetExposureTime(std::int32_t dev, std::int32_t exposureUs, std::uint8_t store) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!framegate::rules::exposureAccepted(typeOf(dev), exposureUs)) return kOutOfRange;
    return queued(running.imageCtl.SetExposureTime(dev, exposureUs, store == 1));
  });
}

std::int32_t CCDUSB_SetGains(std::int32_t dev, std::int32_t red, std::int32_t green, std::int32_t blue) {
  if (!validDevice(dev)) return kInvalid;
  if (traitsOf(dev).gains == framegate::Support::Refused) return kNotPossible;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!framegate::rules::gainsAccepted(typeOf(dev), red, green, blue)) return kOutOfRange;
    return queued(running.imageCtl.SetGains(dev, static_cast<std::uint8_t>(red),
                                            static_cast<std::uint8_t>(green),
                                            static_cast<std::uint8_t>(blue)));
  });
}

std::int32_t CCDUSB_SetFrameTime(std::int32_t dev, std::int32_t frameTimeUs) {
  if (!validDevice(dev)) return kInvalid;
  if (!traitsOf(dev).frameTime) return kNotPossible;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!framegate::rules::frameTimeAccepted(frameTimeUs)) return kOutOfRange;
    return queued(running.imageCtl.SetFrameTime(dev, frameTimeUs));
  });
}

std::int32_t CCDUSB_SetSoftTrigger(std::int32_t dev) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!traitsOf(dev).softTrigger) return kNotPossible;
    return queued(running.imageCtl.SetSoftTrigger(dev));
  });
}

std::int32_t CCDUSB_SetTriggerBurstCount(std::int32_t dev, std::int32_t count) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!framegate::rules::burstCountAccepted(count)) return kOutOfRange;
    return queued(running.imageCtl.SetTriggerBurstCount(dev, static_cast<std::uint16_t>(count)));
  });
}

std::int32_t CCDUSB_SetTriggerBurstFrameTime(std::int32_t dev, std::int32_t frameTimeUs) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!traitsOf(dev).burstFrameTime) return kNotPossible;
    if (!framegate::rules::burstFrameTimeAccepted(frameTimeUs)) return kOutOfRange;
    return queued(running.imageCtl.SetTriggerBurstFrameTime(dev, frameTimeUs));
  });
}

std::int32_t CCDUSB_SetOBDarkCompensation(std::int32_t dev, std::int32_t on) {
  if (!validDevice(dev)) return kInvalid;
  if (!traitsOf(dev).obDarkCompensation) return kNotPossible;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    running.OBDarkCompensation = on == 1;
    return kSuccess;
  });
}

std::int32_t CCDUSB_SetGPIOConifg(std::int32_t dev, std::uint8_t config) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    return queued(running.imageCtl.SetGpioConfig(dev, config));
  });
}

std::int32_t CCDUSB_SetGPIOInOut(std::int32_t dev, std::uint8_t outputs, std::uint8_t* inputs) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!inputs) return kInvalid;
    return running.setGpioInOut(dev, outputs, *inputs);
  });
}

std::int32_t CCDUSB_GetFrameSetting(std::int32_t dev, TFrameSetting* setting) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!setting) return kInvalid;
    *setting = running.imageCtl.GetFrameSetting(dev);
    return kSuccess;
  });
}

std::int32_t CCDUSB_SetFrameSetting(std::int32_t dev, const TFrameSetting* setting) {
  if (!validDevice(dev)) return kInvalid;
  return onRunningEngine([&](framegate::RunningEngine& running) {
    if (!setting) return kInvalid;
    if (!framegate::rules::frameSettingAccepted(typeOf(dev), *setting)) return kOutOfRange;
    return running.setFrameSetting(dev, *setting);
  });
}

std::int32_t CCDUSB_SetResolution(void) { return kSuccess; }

std::int32_t CCDUSB_WritePhysicalEeprom(std::int32_t dev, std::int32_t address, std::int32_t count,
                                        const std::uint8_t* data) {
  if (!validDevice(dev) || !data) return kInvalid;
  if (!eepromRangeOk(dev, address, count)) return kOutOfRange;
  return guarded<std::int32_t>(kNotPossible, [&] {
    return engine().writeEeprom(dev, address, std::span(data, static_cast<std::size_t>(count)));
  });
}

std::int32_t CCDUSB_ReadPhysicalEeprom(std::int32_t dev, std::int32_t address, std::int32_t count,
                                       std::uint8_t* data) {
  if (!validDevice(dev) || !data) return kInvalid;
  if (!eepromRangeOk(dev, address, count)) return kOutOfRange;
  return guarded<std::int32_t>(kNotPossible, [&] {
    return engine().readEeprom(dev, address, std::span(data, static_cast<std::size_t>(count)));
  });
}

std::int32_t CCDUSB_ShowFactoryControlPanel(std::int32_t, const char*) {
  return kEngineNotRunning;
}

std::int32_t CCDUSB_HideFactoryControlPanel(void) {
  // Hiding does nothing while the engine, and with it the panel, is stopped.
  return kSuccess;
}

}  // extern "C"
