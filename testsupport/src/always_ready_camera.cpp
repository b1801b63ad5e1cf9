/*
 * Passes packets and resets on to the wrapped camera model, but first moves the simulated clock on
 * by step_ whenever a packet begins with 0x33, so the model handles that query at a later time.
 */
#include "kv_test_sim_camera.h"

#include <utility>

namespace kv::test {
namespace {

constexpr std::uint8_t kReadyQuery = 0x33;

}  // namespace

AlwaysReadyCamera::AlwaysReadyCamera(std::shared_ptr<kvsim::DeviceModel> camera, kvsim::Clock::duration step)
    : camera_(std::move(camera)), step_(step) {}

void AlwaysReadyCamera::onEp1Out(kvsim::DevicePort& port, std::span<const std::uint8_t> data) {
  if (!data.empty() && data[0] == kReadyQuery) kvsim::bus().advanceClock(step_);
  camera_->onEp1Out(port, data);
}

void AlwaysReadyCamera::onReset(kvsim::DevicePort& port) { camera_->onReset(port); }

}  // namespace kv::test
