// The CCDUSB_ exports: argument checks in the documented order, then the call
// into the engine. Every export runs whole inside the catch-all guard, so no
// exception leaves the library; results become the interface's numbers here
// and nowhere else.
#include <cstring>
#include <memory>
#include <span>

#include "camera_types.h"
#include "ccdusb.h"
#include "engine.h"
#include "result.h"
#include "setting_rules.h"

using framegate::engine;
using framegate::Result;

namespace {

// The interface's number for a result.
constexpr std::int32_t toC(Result result) { return static_cast<std::int32_t>(result); }

// The catch-all guard around each export: body's result, or `failure` when
// anything throws. Bodies answer with a Result, or with the interface's value
// where it gives a count or a pointer.
template <class Body>
std::int32_t guarded(Result failure, Body body) noexcept {
  try {
    return toC(body());
  } catch (...) {
    return toC(failure);
  }
}

template <class Value, class Body>
Value guardedValue(Value failure, Body body) noexcept {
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
Result queued(bool ok) { return ok ? Result::Success : Result::NotPossible; }

// Runs a setter of device dev (valid) on the running engine: EngineNotRunning
// when the engine is stopped.
template <class Setter>
Result onRunningEngine(Setter setter) {
  const std::shared_ptr<framegate::RunningEngine> running = engine().runningEngine();
  return running ? setter(*running) : Result::EngineNotRunning;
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
  // Compared without a sum, which could overflow near INT32_MAX.
  return count >= 1 && count <= 32 && address >= lowest && address <= 0x10000 - count;
}

}  // namespace

extern "C" {

std::int32_t CCDUSB_InitDevice(void) noexcept {
  return guardedValue<std::int32_t>(0, [] { return engine().initDevice(); });
}

std::int32_t CCDUSB_EngineInUse(void) noexcept {
  return guardedValue<std::int32_t>(0, [] { return engine().heldElsewhere() ? 1 : 0; });
}

std::int32_t CCDUSB_UnInitDevice(void) noexcept {
  return guardedValue<std::int32_t>(0, [] {
    engine().uninitDevice();
    return 0;
  });
}

std::int32_t CCDUSB_GetModuleNoSerialNo(std::int32_t dev, char* moduleNo, char* serialNo) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev) || !moduleNo || !serialNo) return Result::Invalid;
    // Emptied first: a failed read must not leave bytes that pass for a name.
    clearIdentityBuffer(moduleNo);
    clearIdentityBuffer(serialNo);
    const auto identity = engine().readIdentity(dev);
    if (!identity) return Result::NotPossible;
    copyIdentityField(identity->moduleNo, moduleNo);
    copyIdentityField(identity->serialNo, serialNo);
    return Result::Success;
  });
}

std::int32_t CCDUSB_GetDeviceFirmwareVersion(std::int32_t dev) noexcept {
  return guardedValue(toC(Result::NotPossible), [&] {
    if (!validDevice(dev)) return toC(Result::Invalid);
    const auto version = engine().readFirmwareVersion(dev, framegate::ep1::FirmwareField::UsbController);
    return version ? *version : toC(Result::NotPossible);
  });
}

std::int32_t CCDUSB_AddDeviceToWorkingSet(std::int32_t dev) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    // A running engine has sized its queues and buffers without this device.
    if (engine().running()) return Result::NotPossible;
    engine().devices().add(dev);
    return Result::Success;
  });
}

std::int32_t CCDUSB_RemoveDeviceFromWorkingSet(std::int32_t dev) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    engine().devices().remove(dev);
    return Result::Success;
  });
}

std::int32_t CCDUSB_ActiveDeviceInWorkingSet(std::int32_t dev, std::int32_t active) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    if (engine().devices().activate(dev, active == 1)) return Result::Success;
    // A camera without a frame endpoint stays out of grabbing.
    return engine().devices().slot(dev).inWorkingSet ? Result::NotPossible : Result::Invalid;
  });
}

std::int32_t CCDUSB_StartCameraEngine(std::int32_t) noexcept {
  // Nothing is started when the engine's memory cannot be had.
  return guarded(Result::NotPossible, [] { return engine().startEngine(); });
}

std::int32_t CCDUSB_StopCameraEngine(void) noexcept {
  // Stopping a stopped engine does nothing.
  return guarded(Result::Success, [] {
    engine().stopEngine();
    return Result::Success;
  });
}

std::int32_t CCDUSB_StartFrameGrab(std::int32_t frameCount) noexcept {
  return guarded(Result::NotPossible, [&] { return engine().startFrameGrab(frameCount); });
}

std::int32_t CCDUSB_StartFreshFrameGrab(std::int32_t frameCount) noexcept {
  return guarded(Result::NotPossible, [&] { return engine().startFrameGrab(frameCount, true); });
}

std::int32_t CCDUSB_StopFrameGrab(void) noexcept {
  return guarded(Result::NotPossible, [] { return engine().stopFrameGrab(); });
}

std::uint16_t* CCDUSB_GetCurrentFrame(std::int32_t dev, std::uint16_t** out) noexcept {
  return guardedValue<std::uint16_t*>(nullptr, [&]() -> std::uint16_t* {
    if (!validDevice(dev) || !out) return nullptr;
    std::uint16_t* frame = engine().currentFrame(dev);
    if (frame) *out = frame;
    return frame;
  });
}

std::int32_t CCDUSB_ManualEnableCallBack(void) noexcept {
  // With the engine stopped there is nothing to deliver.
  return guarded(Result::Success, [] {
    engine().manualDelivery();
    return Result::Success;
  });
}

std::int32_t CCDUSB_InstallFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (frameType != 0 && frameType != 1) return Result::Invalid;
    engine().installFrameHooker(frameType, hooker);
    return Result::Success;
  });
}

std::int32_t CCDUSB_InstallUSBDeviceHooker(TCameraUSBDeviceHooker hooker) noexcept {
  return guarded(Result::NotPossible, [&] {
    engine().installDeviceHooker(hooker);
    return Result::Success;
  });
}

std::int32_t CCDUSB_SetBitMode(std::int32_t dev, std::int32_t bits) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    if (traitsOf(dev).bitMode == framegate::Support::Refused) return Result::NotPossible;
    return onRunningEngine([&](framegate::RunningEngine& running) { return queued(running.setBitMode(dev, bits)); });
  });
}

std::int32_t CCDUSB_SetCameraWorkMode(std::int32_t dev, std::int32_t mode) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (mode < 0) return Result::OutOfRange;
      return queued(running.imageCtl.SetWorkMode(dev, mode != 0));
    });
  });
}

std::int32_t CCDUSB_SetExposureTime(std::int32_t dev, std::int32_t exposureUs, std::uint8_t store) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!framegate::rules::exposureAccepted(typeOf(dev), exposureUs)) return Result::OutOfRange;
      return queued(running.imageCtl.SetExposureTime(dev, exposureUs, store == 1));
    });
  });
}

std::int32_t CCDUSB_SetGains(std::int32_t dev, std::int32_t red, std::int32_t green, std::int32_t blue) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    if (traitsOf(dev).gains == framegate::Support::Refused) return Result::NotPossible;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!framegate::rules::gainsAccepted(typeOf(dev), red, green, blue)) return Result::OutOfRange;
      return queued(running.imageCtl.SetGains(dev, static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                              static_cast<std::uint8_t>(blue)));
    });
  });
}

std::int32_t CCDUSB_SetFrameTime(std::int32_t dev, std::int32_t frameTimeUs) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    if (!traitsOf(dev).frameTime) return Result::NotPossible;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!framegate::rules::frameTimeAccepted(frameTimeUs)) return Result::OutOfRange;
      return queued(running.imageCtl.SetFrameTime(dev, frameTimeUs));
    });
  });
}

std::int32_t CCDUSB_SetSoftTrigger(std::int32_t dev) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!traitsOf(dev).softTrigger) return Result::NotPossible;
      return queued(running.imageCtl.SetSoftTrigger(dev));
    });
  });
}

std::int32_t CCDUSB_SetTriggerBurstCount(std::int32_t dev, std::int32_t count) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!framegate::rules::burstCountAccepted(count)) return Result::OutOfRange;
      return queued(running.imageCtl.SetTriggerBurstCount(dev, static_cast<std::uint16_t>(count)));
    });
  });
}

std::int32_t CCDUSB_SetTriggerBurstFrameTime(std::int32_t dev, std::int32_t frameTimeUs) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!traitsOf(dev).burstFrameTime) return Result::NotPossible;
      if (!framegate::rules::burstFrameTimeAccepted(frameTimeUs)) return Result::OutOfRange;
      return queued(running.imageCtl.SetTriggerBurstFrameTime(dev, frameTimeUs));
    });
  });
}

std::int32_t CCDUSB_SetOBDarkCompensation(std::int32_t dev, std::int32_t on) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    if (!traitsOf(dev).obDarkCompensation) return Result::NotPossible;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      running.OBDarkCompensation = on == 1;
      return Result::Success;
    });
  });
}

std::int32_t CCDUSB_SetGPIOConifg(std::int32_t dev, std::uint8_t config) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine(
        [&](framegate::RunningEngine& running) { return queued(running.imageCtl.SetGpioConfig(dev, config)); });
  });
}

std::int32_t CCDUSB_SetGPIOInOut(std::int32_t dev, std::uint8_t outputs, std::uint8_t* inputs) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!inputs) return Result::Invalid;
      const auto read = running.setGpioInOut(dev, outputs);
      if (!read) return Result::NotPossible;
      *inputs = *read;
      return Result::Success;
    });
  });
}

std::int32_t CCDUSB_GetFrameSetting(std::int32_t dev, TFrameSetting* setting) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!setting) return Result::Invalid;
      *setting = running.imageCtl.GetFrameSetting(dev);
      return Result::Success;
    });
  });
}

std::int32_t CCDUSB_SetFrameSetting(std::int32_t dev, const TFrameSetting* setting) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return onRunningEngine([&](framegate::RunningEngine& running) {
      if (!setting) return Result::Invalid;
      if (!framegate::rules::frameSettingAccepted(typeOf(dev), *setting)) return Result::OutOfRange;
      return queued(running.setFrameSetting(dev, *setting));
    });
  });
}

std::int32_t CCDUSB_SetResolution(void) noexcept { return toC(Result::Success); }

std::int32_t CCDUSB_WritePhysicalEeprom(std::int32_t dev, std::int32_t address, std::int32_t count,
                                        const std::uint8_t* data) noexcept {
  return guardedValue(toC(Result::NotPossible), [&] {
    if (!validDevice(dev) || !data) return toC(Result::Invalid);
    if (!eepromRangeOk(dev, address, count)) return toC(Result::OutOfRange);
    const Result written = engine().writeEeprom(dev, address, std::span(data, static_cast<std::size_t>(count)));
    return written == Result::Success ? count : toC(written);
  });
}

std::int32_t CCDUSB_ReadPhysicalEeprom(std::int32_t dev, std::int32_t address, std::int32_t count,
                                       std::uint8_t* data) noexcept {
  return guardedValue(toC(Result::NotPossible), [&] {
    if (!validDevice(dev) || !data) return toC(Result::Invalid);
    if (!eepromRangeOk(dev, address, count)) return toC(Result::OutOfRange);
    const Result read = engine().readEeprom(dev, address, std::span(data, static_cast<std::size_t>(count)));
    return read == Result::Success ? count : toC(read);
  });
}

std::int32_t CCDUSB_ShowFactoryControlPanel(std::int32_t dev, const char* accessText) noexcept {
  return guarded(Result::NotPossible, [&] {
    if (!validDevice(dev)) return Result::Invalid;
    return engine().showPanel(dev, accessText);
  });
}

std::int32_t CCDUSB_HideFactoryControlPanel(void) noexcept {
  // Hiding does nothing while the engine, and with it the panel, is stopped.
  return guarded(Result::NotPossible, [] { return engine().hidePanel(); });
}

}  // extern "C"
