#include "kv_core.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "device_match.h"

namespace bulkport {

namespace {

constexpr std::int32_t kMaxReportedDevices = 255;

void warnNoAccess(const DeviceInfo& info) {
  std::fprintf(stderr,
               "bulkport: no permission to open USB device %04x:%04x at %s; install the udev "
               "rule from bulkport/udev (see the README)\n",
               info.vendorId, info.productId, info.location.c_str());
}

}  // namespace

std::size_t Core::Endpoint::cap(std::size_t length) const {
  const std::size_t packet = std::max<std::size_t>(maxPacketSize, 1);
  const std::size_t limit = std::max(packet, transferSize - transferSize % packet);
  return std::min(length, limit);
}

Core& core() {
  static Core instance;
  return instance;
}

// --- state --------------------------------------------------------------------

void Core::release() {
  current_ = nullptr;
  own_.clear();  // devices close before their backend goes
  backend_.reset();
}

void Core::closeCurrent() {
  if (current_ == nullptr) return;
  current_->handle.reset();
  current_ = nullptr;
}

// A device that left the bus is forgotten, so the next open finds it afresh;
// every other failure changes nothing.
void Core::failed(Status status) {
  if (status == Status::NoDevice) closeCurrent();
}

Core::Endpoint* Core::bound(std::uint8_t address) {
  if (current_ == nullptr) return nullptr;
  Endpoint* ep = nullptr;
  switch (address) {
    case kEp1Out: ep = &current_->ep1Out; break;
    case kEp1In: ep = &current_->ep1In; break;
    case kEp2In: ep = &current_->ep2In; break;
    default: return nullptr;
  }
  return ep->bound ? ep : nullptr;
}

// Finds the device at its recorded place on the bus, checks that it is still
// the one that was flagged, opens it and binds its endpoints by address.
Status Core::connect(OwnDevice& own) {
  std::size_t count = 0;
  if (Status s = backend_->refresh(count); s != Status::Ok) return s;
  for (std::size_t i = 0; i < count; ++i) {
    const DeviceInfo info = backend_->info(i);
    if (info.location != own.location) continue;
    if (!matchesIds(info, own.vendorId, own.productId)) return Status::NotFound;
    std::unique_ptr<Device> handle;
    if (Status s = backend_->open(i, handle); s != Status::Ok) return s;
    std::string product;
    if (Status s = handle->product(product); s != Status::Ok) return s;
    if (!isOurProduct(product)) return Status::NotFound;
    own.ep1Out = own.ep1In = own.ep2In = Endpoint{};
    for (const EndpointInfo& e : handle->endpoints()) {
      Endpoint* ep = e.address == kEp1Out  ? &own.ep1Out
                     : e.address == kEp1In ? &own.ep1In
                     : e.address == kEp2In ? &own.ep2In
                                           : nullptr;
      if (ep == nullptr) continue;
      ep->bound = true;
      ep->maxPacketSize = e.maxPacketSize;
    }
    own.handle = std::move(handle);
    return Status::Ok;
  }
  return Status::NotFound;
}

// --- the KV functions ---------------------------------------------------------

std::int32_t Core::init(const BackendFactory& makeBackend) {
  std::lock_guard lock(mutex_);
  release();
  try {
    backend_ = makeBackend();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bulkport: cannot start the USB transport: %s\n", e.what());
    return -1;
  }
  return backend_ ? 1 : -1;
}

std::int32_t Core::uninit() {
  std::lock_guard lock(mutex_);
  release();
  return 1;
}

std::int32_t Core::busDevices() {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  if (!backend_ || backend_->refresh(count) != Status::Ok) return 0;
  return static_cast<std::int32_t>(std::min<std::size_t>(count, kMaxReportedDevices));
}

std::int32_t Core::ourDevices(std::int32_t vendorId, std::int32_t productId) {
  std::lock_guard lock(mutex_);
  if (!backend_) return 0;
  // Rebuilt from scratch: after a re-enumeration an old entry may name another device.
  current_ = nullptr;
  own_.clear();
  std::size_t count = 0;
  if (backend_->refresh(count) != Status::Ok) return 0;
  for (std::size_t i = 0; i < count; ++i) {
    const DeviceInfo info = backend_->info(i);
    if (!matchesIds(info, vendorId, productId)) continue;
    std::string product;
    const Status status = backend_->product(i, product);
    if (status == Status::Access) warnNoAccess(info);
    if (status != Status::Ok || !isOurProduct(product)) continue;
    OwnDevice own;
    own.location = info.location;
    own.vendorId = vendorId;
    own.productId = productId;
    own_.push_back(std::move(own));
  }
  return static_cast<std::int32_t>(own_.size());
}

std::int32_t Core::openDevice(std::int32_t n) {
  std::lock_guard lock(mutex_);
  if (!backend_ || n < 1 || static_cast<std::size_t>(n) > own_.size()) {
    closeCurrent();
    return 0;
  }
  OwnDevice& own = own_[static_cast<std::size_t>(n) - 1];
  if (&own == current_) return 1;
  // Switching leaves the previous device open, so switching back is cheap;
  // a failed open closes it, as opening another device would have.
  OwnDevice* previous = current_;
  current_ = nullptr;
  if (!own.handle && connect(own) != Status::Ok) {
    if (previous != nullptr) previous->handle.reset();
    return 0;
  }
  current_ = &own;
  return 1;
}

std::int32_t Core::resetDevice() {
  std::lock_guard lock(mutex_);
  if (current_ == nullptr) return -1;
  const Status status = current_->handle->reset();
  failed(status);
  return status == Status::Ok ? 1 : -1;
}

std::int32_t Core::reconnectDevice() {
  std::lock_guard lock(mutex_);
  if (current_ == nullptr) return -1;
  const Status status = current_->handle->reenumerate();
  // The handle is dead either way; the next open finds the device again.
  closeCurrent();
  return status == Status::Ok ? 1 : -1;
}

std::int32_t Core::sendEp1(std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  const Endpoint* ep = bound(kEp1Out);
  if (ep == nullptr) return -1;
  if (data.empty()) return 0;
  std::size_t sent = 0;
  const Status status = current_->handle->bulkOut(kEp1Out, data, ep->timeoutMs, sent);
  failed(status);
  return status == Status::Ok ? static_cast<std::int32_t>(sent) : -1;
}

std::int32_t Core::readEp1(std::span<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  const Endpoint* ep = bound(kEp1In);
  if (ep == nullptr) return -1;
  if (buffer.empty()) return 0;
  std::size_t got = 0;
  const Status status =
      current_->handle->bulkIn(kEp1In, buffer.first(ep->cap(buffer.size())), ep->timeoutMs, got);
  failed(status);
  return status == Status::Ok ? static_cast<std::int32_t>(got) : -1;
}

// The request's own result does not matter: a camera that missed it sends
// nothing, and the pending read times out.
void Core::sendRequest(std::span<const std::uint8_t> request) {
  const Endpoint* ep = bound(kEp1Out);
  if (request.empty() || ep == nullptr) return;
  std::size_t sent = 0;
  (void)current_->handle->bulkOut(kEp1Out, request, ep->timeoutMs, sent);
}

std::int32_t Core::readEp2(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> request) {
  std::lock_guard lock(mutex_);
  if (buffer.empty()) {
    sendRequest(request);
    return 0;
  }
  const Endpoint* ep = bound(kEp2In);
  if (ep == nullptr) return -1;
  Device& device = *current_->handle;
  Status status = device.beginIn(kEp2In, buffer.first(ep->cap(buffer.size())), ep->timeoutMs);
  if (status != Status::Ok) {
    // Without a pending read the camera's frames would stay queued and put the next batch out of step.
    failed(status);
    return -1;
  }
  std::size_t got = 0;
  try {
    sendRequest(request);
  } catch (...) {
    (void)device.finishIn(got);  // never leave the read pending on the caller's buffer
    throw;
  }
  status = device.finishIn(got);
  failed(status);
  return status == Status::Ok ? static_cast<std::int32_t>(got) : -1;
}

std::int32_t Core::setEndpointParameters(std::uint8_t address, std::int32_t timeoutMs,
                                         std::int32_t transferSize) {
  std::lock_guard lock(mutex_);
  Endpoint* ep = bound(address);
  if (ep == nullptr) return 0;
  if (timeoutMs < 0 || transferSize < 1) return -1;
  // A time-out of 0 would mean "wait for ever" to the USB stack.
  ep->timeoutMs = std::max<unsigned>(static_cast<unsigned>(timeoutMs), 1);
  ep->transferSize = static_cast<std::size_t>(transferSize);
  current_->handle->configure(address, ep->timeoutMs, ep->transferSize);
  return 1;
}

}  // namespace bulkport
