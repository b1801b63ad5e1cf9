#include "sim_backend.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "device_match.h"
#include "kvsim_host.h"

namespace bulkport {

namespace {

using kvsim::HostDevice;

// The simulator is a library of its own, loaded on first use, so that the
// transport carries none of it: the copy a program has loaded already, else
// the one beside this library (where the build and an installation put it),
// else wherever the dynamic linker finds it. It stays loaded.
kvsim::HostBus& simulator() {
  static kvsim::HostBus* const bus = [] {
    void* library = dlopen(BULKPORT_SIMULATOR, RTLD_NOW | RTLD_NOLOAD);
    Dl_info self{};
    if (library == nullptr && dladdr(reinterpret_cast<void*>(&simulator), &self) != 0 &&
        self.dli_fname != nullptr) {
      const auto beside = std::filesystem::path(self.dli_fname).parent_path() / BULKPORT_SIMULATOR;
      library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (library == nullptr) library = dlopen(BULKPORT_SIMULATOR, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
      throw std::runtime_error(std::string("the simulated spectrometer cannot be loaded: ") +
                               dlerror());
    auto* entry = reinterpret_cast<kvsim::HostBus* (*)()>(dlsym(library, "kvsim_host_bus"));
    if (entry == nullptr)
      throw std::runtime_error(BULKPORT_SIMULATOR " is not the simulated spectrometer");
    return entry();
  }();
  return *bus;
}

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
  SimHandle(std::shared_ptr<HostDevice> device, HostDevice::Handle handle)
      : device_(std::move(device)), handle_(handle) {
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
    HostDevice::ReadId id = 0;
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
  std::shared_ptr<HostDevice> device_;  // keeps the bus state alive as long as the handle
  HostDevice::Handle handle_;
  std::vector<EndpointInfo> endpoints_;
  std::optional<HostDevice::ReadId> read_;
};

class SimBackend final : public Backend {
 public:
  explicit SimBackend(kvsim::HostBus& bus) : bus_(bus) {}

  Status refresh(std::size_t& count) override {
    snapshot_ = bus_.attached();
    count = snapshot_.size();
    return Status::Ok;
  }

  DeviceInfo info(std::size_t i) const override {
    const kvsim::DeviceDesc& desc = snapshot_.at(i)->desc();
    // The bus position is the port: it stays when the device re-enumerates.
    return DeviceInfo{desc.vendorId, desc.productId,
                      "sim-" + std::to_string(snapshot_[i]->index())};
  }

  Status product(std::size_t i, std::string& out) override {
    std::unique_ptr<Device> device;
    const Status status = open(i, device);
    if (status != Status::Ok) return status;
    return device->product(out);
  }

  Status open(std::size_t i, std::unique_ptr<Device>& out) override {
    const std::shared_ptr<HostDevice>& device = snapshot_.at(i);
    HostDevice::Handle handle = 0;
    const int result = device->open(handle);
    if (result < 0) return toStatus(result);
    out = std::make_unique<SimHandle>(device, handle);
    return Status::Ok;
  }

 private:
  kvsim::HostBus& bus_;
  std::vector<std::shared_ptr<HostDevice>> snapshot_;
};

}  // namespace

std::unique_ptr<Backend> makeSimBackend(std::string_view scenario) {
  kvsim::HostBus& bus = simulator();
  if (!bus.loadScenarioIfEmpty(scenario)) {
    std::string known;
    for (const std::string& name : bus.scenarioNames()) known += (known.empty() ? "" : ", ") + name;
    throw std::runtime_error("unknown simulator scenario \"" + std::string(scenario) +
                             "\" (known: " + (known.empty() ? "none" : known) + ")");
  }
  return std::make_unique<SimBackend>(bus);
}

}  // namespace bulkport
