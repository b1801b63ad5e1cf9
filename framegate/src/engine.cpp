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
  frameHooker_ = nullptr;
  frameType_ = 0;
  deviceHooker_ = nullptr;
  return devices_.ownDeviceCount();
}

void Engine::uninitDevice() {
  // A running engine would go on using the transport released below.
  stopEngine();
  std::lock_guard guard(mutex_);
  KVUSBUnInit();
  lock_.release();
  // Forget the cameras, so that no call reaches a released transport.
  devices_.reset(0);
}

void Engine::installFrameHooker(std::int32_t frameType, TCameraFrameHooker hooker) {
  frameType_ = frameType;
  frameHooker_ = hooker;
}

std::shared_ptr<RunningEngine> Engine::openRunningEngine() {
  std::lock_guard guard(mutex_);
  if (running()) return nullptr;
  auto objects = std::make_shared<RunningEngine>(devices_, usb_);
  std::lock_guard publish(runningMutex_);
  running_ = objects;
  return objects;
}

void Engine::stopEngine() {
  std::shared_ptr<RunningEngine> stopping;
  {
    std::lock_guard guard(runningMutex_);
    stopping = std::move(running_);
  }
  // Whoever still holds the objects (a host call in progress) sees every wait
  // end; the objects go when the last holder lets go.
  if (stopping) stopping->stop();
}

std::shared_ptr<RunningEngine> Engine::runningEngine() const {
  std::lock_guard guard(runningMutex_);
  return running_;
}

std::optional<ep1::Identity> Engine::readIdentity(std::int32_t dev) {
  std::lock_guard guard(mutex_);
  if (running()) return std::nullopt;
  const auto reply = usb_.exchange(dev, ep1::readIdentity(), ReplyExpected::Yes);
  if (!reply) return std::nullopt;
  return ep1::decodeIdentity(reply->bytes());
}

std::optional<std::int32_t> Engine::readFirmwareVersion(std::int32_t dev, ep1::FirmwareField field) {
  std::lock_guard guard(mutex_);
  if (running()) return std::nullopt;
  const auto reply = usb_.exchange(dev, ep1::firmwareVersion(field), ReplyExpected::Yes);
  if (!reply) return std::nullopt;
  return ep1::decodeFirmwareVersion(reply->bytes());
}

}  // namespace framegate
