#include "sim_backend.h"

#include <stdexcept>
#include <string>

#include "device_match.h"
#include "kvsim.h"
#include "sim_bus.h"

namespace bulkport {

namespace {

using kvsim::SimDevice;

Status toStatus(int result) {
  if (result >= 0) return Status::Ok;
  switch (static_cast<kvsim::Error>(result)) {
    case kvsim::Error::Access: return Status::Access;
    case kvsim::Error::NoDevice: return Status::NoDevice;
    case kvsim::Error::Busy: return Status::Busy;
    case kvsim::Error::Timeout: return Status::Timeout;
    case kvsim::Error::Overflow: return Status::Overflow;
    case kvsim::Error::Stall: return Status::Stall;
    default: return Status::Io;
  }
}

class SimHandle final : public Device {
 public:
  SimHandle(std::shared_ptr<kvsim::BusState> bus, std::shared_ptr<SimDevice> device,
            SimDevice::Handle handle)
      : bus_(std::move(bus)), device_(std::move(device)), handle_(handle) {
    for (const kvsim::EndpointDesc& ep : device_->desc().endpoints)
      endpoints_.push_back(EndpointInfo{ep.address, ep.maxPacketSize});
  }

  ~SimHandle() override {
    if (read_) device_->cancelIn(*read_);
    device_->close();
  }

  SimHandle(const SimHandle&) = delete;
  SimHandle& operator=(const SimHandle&) = delete;

  const std::vector<EndpointInfo>& endpoints() const override { return endpoints_; }

  Status product(std::string& out) override {
    std::string text;
    const Status status = toStatus(device_->product(handle_, text));
    if (status == Status::Ok) out = clipUtf8(text);
    return status;
  }

  Status reset() override { return toStatus(device_->reset(handle_)); }

  Status reenumerate() override { return toStatus(device_->reenumerate(handle_)); }

  Status bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs,
                 std::size_t& transferred) override {
    const int result = device_->bulkOut(handle_, endpoint, data, timeoutMs);
    transferred = result > 0 ? static_cast<std::size_t>(result) : 0;
    return toStatus(result);
  }

  Status bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> buffer, unsigned timeoutMs,
                std::size_t& transferred) override {
    const Status status = beginIn(endpoint, buffer, timeoutMs);
    if (status != Status::Ok) return status;
    return finishIn(transferred);
  }

  Status beginIn(std::uint8_t endpoint, std::span<std::uint8_t> buffer,
                 unsigned timeoutMs) override {
    if (read_) return Status::Busy;
    SimDevice::ReadId id = 0;
    const int result = device_->submitIn(handle_, endpoint, buffer, timeoutMs, id);
    if (result < 0) return toStatus(result);
    read_ = id;
    return Status::Ok;
  }

  Status finishIn(std::size_t& transferred) override {
    transferred = 0;
    if (!read_) return Status::NotFound;
    // The read carries its own time-out, so this wait always ends.
    const int result = *device_->waitIn(*read_, kvsim::Clock::time_point::max());
    read_.reset();
    if (result > 0) transferred = static_cast<std::size_t>(result);
    return toStatus(result);
  }

  void configure(std::uint8_t endpoint, unsigned timeoutMs, std::size_t transferSize) override {
    device_->configure(endpoint, timeoutMs, transferSize);
  }

 private:
  std::shared_ptr<kvsim::BusState> bus_;  // keeps the bus mutex alive as long as the handle
  std::shared_ptr<SimDevice> device_;
  SimDevice::Handle handle_;
  std::vector<EndpointInfo> endpoints_;
  std::optional<SimDevice::ReadId> read_;
};

class SimBackend final : public Backend {
 public:
  SimBackend() : bus_(kvsim::SimBackendAccess::state(kvsim::bus())) {}

  Status refresh(std::size_t& count) override {
    snapshot_ = kvsim::SimBackendAccess::attached(kvsim::bus());
    count = snapshot_.size();
    return Status::Ok;
  }

  DeviceInfo info(std::size_t i) const override {
    const kvsim::DeviceDesc& desc = snapshot_.at(i)->desc();
    // The bus position is the port: it stays when the device re-enumerates.
    return DeviceInfo{desc.vendorId, desc.productId, "sim-" + std::to_string(snapshot_[i]->index())};
  }

  Status product(std::size_t i, std::string& out) override {
    std::unique_ptr<Device> device;
    const Status status = open(i, device);
    if (status != Status::Ok) return status;
    return device->product(out);
  }

  Status open(std::size_t i, std::unique_ptr<Device>& out) override {
    const std::shared_ptr<SimDevice>& device = snapshot_.at(i);
    SimDevice::Handle handle = 0;
    const int result = device->open(handle);
    if (result < 0) return toStatus(result);
    out = std::make_unique<SimHandle>(bus_, device, handle);
    return Status::Ok;
  }

 private:
  std::shared_ptr<kvsim::BusState> bus_;
  std::vector<std::shared_ptr<SimDevice>> snapshot_;
};

}  // namespace

std::unique_ptr<Backend> makeSimBackend(std::string_view scenario) {
  kvsim::Bus& bus = kvsim::bus();
  if (bus.size() == 0 && !kvsim::loadScenario(scenario, bus)) {
    std::string known;
    for (const std::string& name : kvsim::scenarioNames()) known += (known.empty() ? "" : ", ") + name;
    throw std::runtime_error("unknown simulator scenario \"" + std::string(scenario) +
                             "\" (known: " + (known.empty() ? "none" : known) + ")");
  }
  return std::make_unique<SimBackend>();
}

}  // namespace bulkport
