#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "camera_state.h"
#include "camera_store.h"
#include "ep1_dispatch.h"
#include "ep1_opcodes.h"
#include "ep1_service.h"
#include "sim_camera.h"

namespace kvsim {

namespace {
constexpr std::uint8_t kEp1In = 0x81;

// The part of [address, address + count) that lies inside the memory.
std::span<std::uint8_t> within(std::vector<std::uint8_t>& memory, std::size_t address, std::size_t count) {
  const std::size_t from = std::min(address, memory.size());
  return std::span(memory).subspan(from, std::min(count, memory.size() - from));
}
}  // namespace

struct CameraModel::Impl {
  // Guards everything below: the bus calls in on its threads, tests on theirs.
  mutable std::mutex mutex;
  sim::CameraState state;
  std::map<std::uint8_t, ReplyFault> replyFaults;
  std::map<std::uint8_t, std::size_t> received;
  // Where the camera keeps its EEPROM, flash and identity; empty: nowhere.
  std::filesystem::path stateFile;
  bool stateWriteFailed = false;  // said once, not at every change
  // Written commands wait for the next command of another kind (a host
  // writes a calibration block in hundreds of pages, then reads it back),
  // or for the camera's end.
  bool stateChanged = false;
  std::function<void(std::size_t)> eepromWriteObserver;

  // Writes the kept state after a change; mutex held.
  void keep() {
    stateChanged = false;
    if (stateFile.empty()) return;
    const sim::KeptState kept{state.setup.cameraType, state.setup.moduleNo, state.setup.serialNo,
                              state.setup.userNo,     state.eeprom,         state.flash};
    const std::string problem = sim::writeStateFile(stateFile, kept);
    if (!problem.empty() && !stateWriteFailed)
      std::fprintf(stderr, "kvsim: the camera's state is not kept: %s\n", problem.c_str());
    stateWriteFailed = !problem.empty();
  }
};

namespace {
// The commands that change what the camera keeps across power cycles.
bool changesKeptState(std::uint8_t opcode) {
  return opcode == sim::op::WriteIdentity || opcode == sim::op::EepromWrite || opcode == sim::op::FlashErase ||
         opcode == sim::op::FlashWrite;
}
}  // namespace

IdentityField identityField(std::string_view text, Padding padding) {
  IdentityField field;
  field.fill(padding == Padding::Blank ? ' ' : '\0');
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

CameraModel::CameraModel(CameraSetup setup) : impl_(std::make_unique<Impl>()) {
  impl_->state.setup = std::move(setup);
  impl_->state.settings = powerOnSettings(impl_->state.setup.cameraType);
  impl_->state.stored = impl_->state.settings;
  impl_->state.frames = sim::FrameStream(impl_->state.setup.cameraType);
  sim::installFactoryFirmware(impl_->state);
}

CameraModel::~CameraModel() {
  if (impl_->stateChanged) impl_->keep();
}

void CameraModel::onEp1Out(DevicePort& port, std::span<const std::uint8_t> data) {
  std::lock_guard lock(impl_->mutex);
  if (!data.empty()) ++impl_->received[data[0]];
  // Frames exposed before the command keep the settings they were exposed with.
  const Clock::time_point now = port.now();
  sim::CameraState& state = impl_->state;
  state.frames.advance(state.settings, now);
  if (impl_->eepromWriteObserver && data.size() >= 4 && data[0] == sim::op::EepromWrite) {
    // What the EEPROM holds before this write is what it would keep if the
    // power went now.
    if (impl_->stateChanged) impl_->keep();
    impl_->eepromWriteObserver(static_cast<std::size_t>(data[2]) << 8 | data[3]);
  }
  sim::Reply reply = sim::dispatchEp1(state, port, data);
  state.frames.light().followGpio(state.settings.gpioConfig, state.settings.gpioOutput, now);
  state.frames.settle(state.settings, state.softTriggers, now);
  if (!data.empty() && changesKeptState(data[0]))
    impl_->stateChanged = true;
  else if (impl_->stateChanged)
    impl_->keep();
  if (reply.empty()) return;
  auto fault = impl_->replyFaults.find(data[0]);
  if (fault != impl_->replyFaults.end()) {
    if (fault->second == ReplyFault::Silent) return;
    if (fault->second == ReplyFault::Short) reply.resize(reply.size() / 2);
    if (fault->second == ReplyFault::Refused) {
      reply[0] = 0;
      std::fill(reply.begin() + std::min<std::ptrdiff_t>(2, std::ssize(reply)), reply.end(), 0);
    }
  }
  port.queueIn(kEp1In, reply);
}

CameraSetup CameraModel::setup() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.setup;
}

void CameraModel::setIdentity(const IdentityField& moduleNo, const IdentityField& serialNo,
                              const IdentityField& userNo) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.setup.moduleNo = moduleNo;
  impl_->state.setup.serialNo = serialNo;
  impl_->state.setup.userNo = userNo;
  impl_->keep();
}

void CameraModel::setFirmware(FirmwareField field, FirmwareVersion version) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.setup.firmware.at(static_cast<std::size_t>(field) - 1) = version;
}

void CameraModel::setReplyFault(std::uint8_t opcode, ReplyFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->replyFaults[opcode] = fault;
}

CameraSettings CameraModel::settings() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.settings;
}

CameraSettings CameraModel::storedSettings() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.stored;
}

StoreCounts CameraModel::stores() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.stores;
}

std::uint32_t CameraModel::softTriggers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.softTriggers;
}

void CameraModel::setGpioInputs(std::uint8_t inputs) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.gpioInputs = inputs;
}

std::vector<std::uint8_t> CameraModel::eeprom(std::size_t address, std::size_t count) const {
  std::lock_guard lock(impl_->mutex);
  const auto bytes = within(impl_->state.eeprom, address, count);
  return {bytes.begin(), bytes.end()};
}

void CameraModel::setEeprom(std::size_t address, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(impl_->mutex);
  const auto target = within(impl_->state.eeprom, address, bytes.size());
  std::copy_n(bytes.begin(), target.size(), target.begin());
  impl_->keep();
}

std::string CameraModel::keepStateIn(const std::filesystem::path& file) {
  std::lock_guard lock(impl_->mutex);
  sim::CameraState& state = impl_->state;
  impl_->stateFile = file;
  const sim::StateFileRead read =
      sim::readStateFile(file, state.setup.cameraType, state.eeprom.size(), state.flash.size());
  if (!read.present) return {};
  if (const auto* problem = std::get_if<std::string>(&read.state)) {
    const std::string text = file.string() + ": " + *problem;
    std::fprintf(stderr, "kvsim: %s; the camera starts from its factory image\n", text.c_str());
    return text;
  }
  const auto& kept = std::get<sim::KeptState>(read.state);
  state.setup.moduleNo = kept.moduleNo;
  state.setup.serialNo = kept.serialNo;
  state.setup.userNo = kept.userNo;
  state.eeprom = kept.eeprom;
  state.flash = kept.flash;
  sim::powerUp(state);
  return {};
}

std::vector<std::uint8_t> CameraModel::flash(std::size_t address, std::size_t count) const {
  std::lock_guard lock(impl_->mutex);
  const auto bytes = within(impl_->state.flash, address, count);
  return {bytes.begin(), bytes.end()};
}

bool CameraModel::flashProtected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.flashProtected;
}

bool CameraModel::inBootloader() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.inBootloader;
}

std::optional<std::vector<std::uint8_t>> CameraModel::eepromFirmware() const {
  std::lock_guard lock(impl_->mutex);
  return sim::eepromFirmware(impl_->state);
}

void CameraModel::observeEepromWrites(std::function<void(std::size_t address)> observer) {
  std::lock_guard lock(impl_->mutex);
  impl_->eepromWriteObserver = std::move(observer);
}

void CameraModel::wearOutEeprom(std::size_t address, std::size_t count) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.wornFrom = address;
  impl_->state.wornCount = count;
}

std::vector<std::string> CameraModel::violations() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.violations;
}

void CameraModel::clearViolations() {
  std::lock_guard lock(impl_->mutex);
  impl_->state.violations.clear();
}

std::size_t CameraModel::commandsReceived(std::uint8_t opcode) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->received.find(opcode);
  return it == impl_->received.end() ? 0 : it->second;
}

void CameraModel::setScene(Scene scene) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.light().setScene(std::move(scene));
}

void CameraModel::setScene(Scene scene, Clock::time_point at) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.light().changeScene(std::move(scene), at);
}

void CameraModel::setWavelengthAxis(const WavelengthAxis& axis) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.light().setAxis(axis);
}

WavelengthAxis CameraModel::wavelengthAxis() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.frames.light().axis();
}

int CameraModel::sensorPixels() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.frames.light().pixels();
}

void CameraModel::setSensor(const SensorModel& sensor) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.light().setSensor(sensor);
}

SensorModel CameraModel::sensor() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.frames.light().sensor();
}

void CameraModel::setNoiseSeed(std::uint64_t seed) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.light().setNoiseSeed(seed);
}

void CameraModel::setNoise(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.light().setNoise(on);
}

void CameraModel::setLight(LightSetup light) {
  std::lock_guard lock(impl_->mutex);
  // Set up on a copy, so that a refused value leaves the light as it was.
  sim::LightModel model = impl_->state.frames.light();
  model.setAxis(light.axis);
  model.setSensor(light.sensor);
  model.setScene(std::move(light.scene));
  model.setNoise(light.noise);
  model.setShutterLine(light.shutterLine);
  model.followGpio(impl_->state.settings.gpioConfig, impl_->state.settings.gpioOutput, Clock::time_point::min());
  impl_->state.frames.light() = std::move(model);
}

bool CameraModel::shutterClosed() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state.frames.light().shutterClosed();
}

void CameraModel::trigger(Clock::time_point at) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.trigger(at);
}

void CameraModel::misalignNextBatch(std::size_t bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.frames.misalignNextBatch(bytes);
}

std::vector<FrameContent> CameraModel::lastBatch() const {
  std::lock_guard lock(impl_->mutex);
  const auto batch = impl_->state.frames.lastBatch();
  return {batch.begin(), batch.end()};
}

}  // namespace kvsim
