#include "engine.h"

#include "bulkport.h"

namespace framegate {

Engine& engine() {
  static Engine instance;
  return instance;
}

std::int32_t Engine::initDevice() {
  std::lock_guard guard(mutex_);
  // The lock belongs to the open file, so a second init in this process is
  // refused as one in another process is.
  InstanceLock lock;
  if (!lock.acquire()) return 0;
  lock_ = std::move(lock);

  std::int32_t found = 0;
  if (KVUSBInit(0) == 1) {
    KVCypressDevices();
    found = KVOurDevices(kVendorId, kProductId);
  }
  devices_.reset(found);
  anyDeviceActive_ = false;
  running_ = false;
  frameHooker_ = nullptr;
  frameType_ = 0;
  deviceHooker_ = nullptr;
  return devices_.ownDeviceCount();
}

void Engine::uninitDevice() {
  std::lock_guard guard(mutex_);
  KVUSBUnInit();
  lock_.release();
  running_ = false;
  // Forget the cameras, so that no call reaches a released transport.
  devices_.reset(0);
}

void Engine::installFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker) {
  frameType_ = frameType;
  frameHooker_ = hooker;
}

std::optional<std::vector<std::uint8_t>> Engine::exchange(std::int32_t dev,
                                                          const ep1::Command& command) {
  if (KVOpenDevice(kVendorId, kProductId, dev) != 1) return std::nullopt;
  std::vector<std::uint8_t> out(command.bytes().begin(), command.bytes().end());
  const auto length = static_cast<std::int32_t>(out.size());
  if (KVBulkOutEP1_SendData(out.data(), length) != length) return std::nullopt;
  // Zeroed, so that bytes the camera did not send can never be read as its own.
  std::vector<std::uint8_t> reply(ep1::kReplyBufferSize, 0);
  const std::int32_t got =
      KVBulkInEP1_GetData(reply.data(), static_cast<std::int32_t>(reply.size()));
  if (got < 0) return std::nullopt;
  reply.resize(static_cast<std::size_t>(got));
  return reply;
}

std::optional<ep1::Identity> Engine::readIdentity(std::int32_t dev) {
  std::lock_guard guard(mutex_);
  if (running_) return std::nullopt;
  auto reply = exchange(dev, ep1::readIdentity());
  if (!reply) return std::nullopt;
  return ep1::decodeIdentity(*reply);
}

std::optional<std::int32_t> Engine::readFirmwareVersion(std::int32_t dev, ep1::FirmwareField field) {
  std::lock_guard guard(mutex_);
  if (running_) return std::nullopt;
  auto reply = exchange(dev, ep1::firmwareVersion(field));
  if (!reply) return std::nullopt;
  return ep1::decodeFirmwareVersion(*reply);
}

}  // namespace framegate
