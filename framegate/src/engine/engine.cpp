#include "engine.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "bulkport.h"
#include "camera_types.h"
#include "delivery_source.h"
#include "engine_timeouts.h"
#include "grab_thread.h"
#include "processing_thread.h"

namespace framegate {

// The running engine's threads and its delivery source. The threads are
// declared last, so they are joined before the source they post to goes.
struct Engine::Workers {
  Workers(const std::shared_ptr<RunningEngine>& objects, UsbOwner& usb, TimingClassRange range)
      : running(*objects),
        source(std::chrono::milliseconds(
                   kTimingClasses.at(static_cast<std::size_t>(range.MinTimingClass)).deliveryTimerMs),
               [weak = std::weak_ptr<RunningEngine>(objects)] {
                 // Delivers only for the run it was made for.
                 if (const auto run = weak.lock()) engine().deliveryPass(run, false);
               }),
        grabber(running, usb, range.MinTimingClass),
        processor(running, [this] { source.post(); }) {}
  // Ends every wait first, so that the threads end and can be joined.
  ~Workers() { running.stop(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void start() {
    grabber.start();
    processor.start();
  }

  RunningEngine& running;
  DeliverySource source;
  FrameGrabber grabber;
  ProcessedDataThread processor;
};

Engine& engine() {
  static Engine instance;
  return instance;
}

// The transport is touched first, so that at process exit it is torn down
// after an engine that a host left running has been stopped.
Engine::Engine() : panel_(usb_, devices_, [this] { return runningEngine(); }) { KVCypressDevices(); }

Engine::~Engine() { stopEngine(); }

std::int32_t Engine::initDevice() {
  std::lock_guard guard(mutex_);
  // The lock belongs to the open file, so a second init in this process is
  // refused as one in another process is.
  InstanceLock lock;
  const bool acquired = lock.acquire();
  heldElsewhere_ = lock.heldElsewhere();
  if (!acquired) return 0;
  lock_ = std::move(lock);

  std::int32_t found = 0;
  if (KVUSBInit(0) == 1) {
    KVCypressDevices();
    found = KVOurDevices(kVendorId, kProductId);
  }
  devices_.reset(found);
  installFrameHooker(0, nullptr);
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
  std::lock_guard guard(frameHookerMutex_);
  frameType_ = frameType;
  frameHooker_ = hooker;
}

namespace {

// An identity field for a message, control bytes as '?'.
std::string printable(const ep1::IdentityText& field) {
  std::string text = ep1::identityText(field);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }, '?');
  return text;
}

}  // namespace

void Engine::classifyWorkingSet() {
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) {
    DeviceSlot& slot = devices_.slot(dev);
    slot.cameraType = 0;
    slot.bitMode = 8;
    slot.timingClass = kUnclassifiedTimingClass;
  }
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) {
    DeviceSlot& slot = devices_.slot(dev);
    if (!slot.inWorkingSet) continue;
    // A camera that does not answer stays unclassified; the grab thread's
    // first exchange with it raises the device fault.
    ModuleNo moduleNo{};
    ep1::IdentityText serialNo{};
    if (const auto reply = usb_.exchange(dev, ep1::readIdentity(), ReplyExpected::Yes))
      if (const auto identity = ep1::decodeIdentity(reply->bytes())) {
        moduleNo = identity->moduleNo;
        serialNo = identity->serialNo;
      }
    {
      const UsbOwner::Hold hold = usb_.hold(dev);
      // 0: the camera has no frame endpoint. Its first frame read would fault
      // the engine, and every other camera with it: it is never grabbed from.
      slot.streams =
          !hold.selected() || KVSetEPParameters(0x82, timeouts::kEp2TimeoutMs, timeouts::kEp2TransferSize) != 0;
      if (!slot.streams) {
        slot.active = false;
        std::fprintf(stderr,
                     "framegate: camera %d (%s %s) has no frame endpoint 0x82: it cannot "
                     "stream frames and is not taken into grabbing\n",
                     dev, printable(moduleNo).c_str(), printable(serialNo).c_str());
      }
    }
    const Classification classified = classify(moduleNo);
    slot.cameraType = classified.cameraType;
    slot.timingClass = classified.timingClass;
    slot.eepromFlag = hasEepromFlag(classified.cameraType, moduleNo);
  }
}

Result Engine::startEngine() {
  std::lock_guard life(lifecycleMutex_);
  std::lock_guard guard(mutex_);
  if (running()) return Result::NotPossible;
  bool any = false;
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev) any = any || devices_.slot(dev).inWorkingSet;
  if (!any) return Result::Invalid;

  classifyWorkingSet();
  auto objects = std::make_shared<RunningEngine>(devices_, usb_);
  auto workers = std::make_unique<Workers>(objects, usb_, timingClassRange(devices_));
  workers->start();
  for (std::int32_t dev = 1; dev <= kMaxDevices; ++dev)
    if (devices_.slot(dev).inWorkingSet) objects->imageCtl.SetToCamera(dev);

  std::lock_guard publish(runningMutex_);
  running_ = std::move(objects);
  workers_ = std::move(workers);
  return Result::Success;
}

std::shared_ptr<RunningEngine> Engine::openRunningEngine() {
  std::lock_guard life(lifecycleMutex_);
  std::lock_guard guard(mutex_);
  if (running()) return nullptr;
  auto objects = std::make_shared<RunningEngine>(devices_, usb_);
  std::lock_guard publish(runningMutex_);
  running_ = objects;
  return objects;
}

void Engine::stopEngine() {
  {
    std::lock_guard life(lifecycleMutex_);
    std::shared_ptr<RunningEngine> stopping;
    std::unique_ptr<Workers> workers;
    {
      std::lock_guard guard(runningMutex_);
      stopping = std::move(running_);
      workers = std::move(workers_);
    }
    if (!stopping) return;
    // The panel lives with the engine: its download ends first, then its window.
    panel_.close();
    panelWindow_.close();
    stopping->grabControl.stop();
    stopping->FrameDecode = false;
    // Whoever still holds the objects (a host call in progress, a pass in a
    // hooker) sees every wait end; the objects go when the last holder lets go.
    stopping->stop();
    workers.reset();
    stopping->deliveryEnabled = false;
  }
  // A pass of another thread may still be inside a hooker: none runs once the
  // stop has returned. A pass of this thread (a hooker stopping the engine)
  // holds the lock already.
  std::lock_guard delivered(deliveryMutex_);
}

Result Engine::showPanel(std::int32_t dev, const char* accessText) {
  if (!running()) return Result::EngineNotRunning;
  if (!panelWindow_.usable() || panel_.downloading()) return Result::NotPossible;
  stopFrameGrab();
  panel_.open(dev, accessText);
  panelWindow_.show(panel_);
  return Result::Success;
}

Result Engine::hidePanel() {
  if (panel_.downloading()) return Result::NotPossible;
  panelWindow_.hide();
  return Result::Success;
}

std::shared_ptr<RunningEngine> Engine::runningEngine() const {
  std::lock_guard guard(runningMutex_);
  return running_;
}

bool Engine::isRunning(const RunningEngine& running) const {
  std::lock_guard guard(runningMutex_);
  return running_.get() == &running;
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
