#include "engine_fixture.h"

#include <dirent.h>

#include <algorithm>
#include <string>

#include "frame_layouts.h"
#include "kv_test_sim_camera.h"

namespace framegate::test {
namespace {

constexpr std::uint8_t kReadyQuery = 0x33;
constexpr std::uint8_t kFrameRequest = 0x34;
constexpr std::uint8_t kEp1In = 0x81;
constexpr std::uint8_t kEp2In = 0x82;

// What the hookers saw; they are plain functions, so this lives at file scope.
struct Recorder {
  std::mutex mutex;  // guards everything below
  std::vector<DeliveredFrame> frames;
  std::vector<std::int32_t> faults;
  std::function<void(const DeliveredFrame&)> action;
};

Recorder& recorder() {
  static Recorder instance;
  return instance;
}

void frameHooker(std::int32_t frameType, std::int32_t row, std::int32_t column, const TProcessedDataProperty* property,
                 const std::uint16_t* data) {
  DeliveredFrame frame{frameType, row, column, *property, {data, data + column}, std::this_thread::get_id()};
  std::function<void(const DeliveredFrame&)> action;
  {
    std::lock_guard guard(recorder().mutex);
    recorder().frames.push_back(frame);
    action = recorder().action;
  }
  if (action) action(frame);
}

void deviceHooker(std::int32_t code) {
  std::lock_guard guard(recorder().mutex);
  recorder().faults.push_back(code);
}

// Passes everything to the camera's port, but writes 2 into the trigger word
// of one frame of the batch queued on EP2.
class SpoilingPort final : public kvsim::DevicePort {
 public:
  SpoilingPort(kvsim::DevicePort& port, std::size_t at) : port_(port), at_(at) {}
  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, kvsim::Clock::time_point readyAt) override {
    Bytes bytes(data.begin(), data.end());
    if (endpoint == kEp2In && at_ + 1 < bytes.size()) {
      bytes[at_] = 2;
      bytes[at_ + 1] = 0;
    }
    port_.queueIn(endpoint, bytes, readyAt);
  }
  void clearIn(std::uint8_t endpoint) override { port_.clearIn(endpoint); }
  kvsim::Clock::time_point now() const override { return port_.now(); }

 private:
  kvsim::DevicePort& port_;
  std::size_t at_;
};

}  // namespace

std::size_t threadCount() {
  std::size_t count = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
  ::closedir(tasks);
  return count;
}

void FaultyCamera::onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) {
  const std::uint8_t opcode = data.empty() ? 0 : data[0];
  std::optional<Bytes> readyReply;
  std::optional<std::size_t> spoiled;
  bool unplug = false;
  {
    std::lock_guard guard(mutex_);
    readyReply = readyReply_;
    if (opcode == kFrameRequest) {
      spoiled = std::exchange(spoiled_, std::nullopt);
      unplug = std::exchange(unplug_, false);
    }
  }
  if (opcode == kReadyQuery && readyReply) {
    port.queueIn(kEp1In, *readyReply);
    return;
  }
  if (spoiled) {
    // Where the frame's trigger word lies, by the layout the host reads.
    const FrameLayout& layout = *frameLayout(camera_->setup().cameraType, camera_->settings().bitMode);
    SpoilingPort spoiling(port,
                          *spoiled * std::size_t(layout.frameBytes) + std::size_t(layout.trailer.triggerOccurred) * 2);
    camera_->onEp1Out(spoiling, data);
  } else {
    camera_->onEp1Out(port, data);
  }
  if (unplug) kvsim::bus().setFault(busIndex_, kvsim::Fault::Disconnect);
}

void FaultyCamera::answerReadyQuery(std::optional<Bytes> reply) {
  std::lock_guard guard(mutex_);
  readyReply_ = std::move(reply);
}

void FaultyCamera::unplugOnFrameRequest() {
  std::lock_guard guard(mutex_);
  unplug_ = true;
}

void FaultyCamera::spoilTriggerWord(std::size_t index) {
  std::lock_guard guard(mutex_);
  spoiled_ = index;
}

void EngineTest::SetUp() {
  RunningEngineTest::SetUp();
  kvsim::bus().clearTrace();
  loop.emplace();
}

void EngineTest::TearDown() {
  RunningEngineTest::TearDown();
  faulty_.clear();
  loop.reset();
  std::lock_guard guard(recorder().mutex);
  recorder().frames.clear();
  recorder().faults.clear();
  recorder().action = nullptr;
}

void EngineTest::loadCameras(std::string_view scenario, std::optional<kvsim::Clock::duration> readyStep) {
  const auto devices = kvsim::scenarioDevices(scenario);
  ASSERT_TRUE(devices) << scenario;
  for (const kvsim::ScenarioDevice& device : *devices) {
    const std::size_t index = kvsim::bus().size();
    auto camera = std::make_shared<FaultyCamera>(std::make_shared<kvsim::CameraModel>(device.camera), index);
    if (readyStep)
      kvsim::bus().add(device.desc, std::make_shared<kv::test::AlwaysReadyCamera>(camera, *readyStep));
    else
      kvsim::bus().add(device.desc, camera);
    faulty_.push_back(std::move(camera));
  }
}

void EngineTest::startEngine(const std::vector<std::int32_t>& devices) {
  kvsim::bus().setTracing(true);
  ASSERT_GE(CCDUSB_InitDevice(), *std::max_element(devices.begin(), devices.end()));
  // Discovery forgets the hookers.
  ASSERT_EQ(CCDUSB_InstallFrameHooker(1, frameHooker), 1);
  installDeviceHooker();
  for (std::int32_t dev : devices) ASSERT_EQ(CCDUSB_AddDeviceToWorkingSet(dev), 1);
  ASSERT_EQ(CCDUSB_StartCameraEngine(0), 1);
  running = engine().runningEngine();
  ASSERT_TRUE(running);
  // The GPIO writes end what the start sends.
  for (std::int32_t dev : devices)
    ASSERT_TRUE(wait_until([&] { return cam(std::size_t(dev - 1)).commandsReceived(0x40) >= 2; }, 60s,
                           "device " + std::to_string(dev) + " to take the settings the start sends"));
}

void EngineTest::startEngine(std::string_view scenario, const std::vector<std::int32_t>& devices) {
  loadCameras(scenario);
  startEngine(devices);
}

std::vector<DeliveredFrame> EngineTest::frames() {
  std::lock_guard guard(recorder().mutex);
  return recorder().frames;
}

std::size_t EngineTest::frameCount() {
  std::lock_guard guard(recorder().mutex);
  return recorder().frames.size();
}

std::vector<std::int32_t> EngineTest::deviceFaults() {
  std::lock_guard guard(recorder().mutex);
  return recorder().faults;
}

void EngineTest::installDeviceHooker() { ASSERT_EQ(CCDUSB_InstallUSBDeviceHooker(deviceHooker), 1); }

void EngineTest::onFrame(std::function<void(const DeliveredFrame&)> action) {
  std::lock_guard guard(recorder().mutex);
  recorder().action = std::move(action);
}

}  // namespace framegate::test
