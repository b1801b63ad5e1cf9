#include <algorithm>
#include <map>
#include <mutex>

#include "camera_state.h"
#include "ep1_dispatch.h"
#include "sim_camera.h"

namespace kvsim {

namespace {
constexpr std::uint8_t kEp1In = 0x81;
}

struct CameraModel::Impl {
  // Guards everything below: the bus calls in on its threads, tests on theirs.
  mutable std::mutex mutex;
  sim::CameraState state;
  std::map<std::uint8_t, ReplyFault> replyFaults;
  std::map<std::uint8_t, std::size_t> received;
};

IdentityField identityField(std::string_view text, Padding padding) {
  IdentityField field;
  field.fill(padding == Padding::Blank ? ' ' : '\0');
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

CameraModel::CameraModel(CameraSetup setup) : impl_(std::make_unique<Impl>()) {
  impl_->state.setup = std::move(setup);
}

CameraModel::~CameraModel() = default;

void CameraModel::onEp1Out(DevicePort& port, std::span<const std::uint8_t> data) {
  std::lock_guard lock(impl_->mutex);
  if (!data.empty()) ++impl_->received[data[0]];
  sim::Reply reply = sim::dispatchEp1(impl_->state, port, data);
  if (reply.empty()) return;
  auto fault = impl_->replyFaults.find(data[0]);
  if (fault != impl_->replyFaults.end()) {
    if (fault->second == ReplyFault::Silent) return;
    if (fault->second == ReplyFault::Short) reply.resize(reply.size() / 2);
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
}

void CameraModel::setFirmware(FirmwareField field, FirmwareVersion version) {
  std::lock_guard lock(impl_->mutex);
  impl_->state.setup.firmware.at(static_cast<std::size_t>(field) - 1) = version;
}

void CameraModel::setReplyFault(std::uint8_t opcode, ReplyFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->replyFaults[opcode] = fault;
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

}  // namespace kvsim
