// A running engine as a host sees it: started through the C interface from the
// test thread, which has a GLib main context of its own and iterates it as a
// host's event loop would; hookers that record what they are given; cameras
// on the simulated bus behind a stand-in that injects faults.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "kv_test_context_pump.h"
#include "kv_test_wait.h"
#include "running_fixture.h"

namespace framegate::test {

using namespace std::chrono_literals;
using kv::test::wait_until;

// A simulated camera with faults of the test's choosing, set from the test
// thread while the grab thread talks to it.
class FaultyCamera : public kvsim::DeviceModel {
 public:
  FaultyCamera(std::shared_ptr<kvsim::CameraModel> camera, std::size_t busIndex)
      : camera_(std::move(camera)), busIndex_(busIndex) {}

  void onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) override;
  void onReset(kvsim::DevicePort& port) override { camera_->onReset(port); }

  kvsim::CameraModel& camera() { return *camera_; }
  // Every ready query is answered with these bytes instead of the camera's
  // count; nothing: the camera answers again.
  void answerReadyQuery(std::optional<Bytes> reply);
  // The camera leaves the bus as soon as it has answered the next frame request.
  void unplugOnFrameRequest();
  // Frame `index` of the next batch carries trigger word 2, as data out of step would.
  void spoilTriggerWord(std::size_t index);

 private:
  std::shared_ptr<kvsim::CameraModel> camera_;
  const std::size_t busIndex_;
  std::mutex mutex_;  // guards the three faults below
  std::optional<Bytes> readyReply_;
  bool unplug_ = false;
  std::optional<std::size_t> spoiled_;
};

// What the frame hooker was given.
struct DeliveredFrame {
  std::int32_t frameType = 0;
  std::int32_t row = 0;
  std::int32_t column = 0;
  TProcessedDataProperty property{};
  std::vector<std::uint16_t> pixels;  // `column` words of row 0
  std::thread::id thread;
};

// Threads of this process.
std::size_t threadCount();

class EngineTest : public RunningEngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts the cameras of `scenario` on the bus, each behind a FaultyCamera;
  // with a `readyStep`, in front of that an AlwaysReadyCamera that moves the
  // bus clock on by it at each ready query.
  void loadCameras(std::string_view scenario, std::optional<kvsim::Clock::duration> readyStep = std::nullopt);
  FaultyCamera& faulty(std::size_t busIndex) { return *faulty_.at(busIndex); }
  kvsim::CameraModel& cam(std::size_t busIndex) { return faulty(busIndex).camera(); }

  // Finds the cameras (loaded before), puts `devices` in the working set,
  // starts the engine from this thread and waits until each camera has taken
  // the settings that the start sends.
  void startEngine(const std::vector<std::int32_t>& devices = {1});
  // loadCameras + startEngine.
  void startEngine(std::string_view scenario, const std::vector<std::int32_t>& devices = {1});

  // Moves the simulated cameras' clock on: frames are exposed meanwhile.
  static void advance(std::chrono::milliseconds by) { kvsim::bus().advanceClock(by); }

  // What the hookers were given so far, in order.
  static std::vector<DeliveredFrame> frames();
  static std::size_t frameCount();
  static std::vector<std::int32_t> deviceFaults();
  // Runs inside the frame hooker after the frame is recorded.
  static void onFrame(std::function<void(const DeliveredFrame&)> action);
  // Installs the recording device hooker (again).
  static void installDeviceHooker();

  // This thread's main context, the host's event loop; a new one for every
  // set-up. Waits without delivering use wait_until instead.
  std::optional<kv::test::ContextPump> loop;

 private:
  std::vector<std::shared_ptr<FaultyCamera>> faulty_;
};

}  // namespace framegate::test
