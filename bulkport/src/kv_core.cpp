#include "kv_core.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "device_match.h"

namespace bulkport {

namespace {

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

Status Core::init(const BackendFactory& makeBackend) {
  std::lock_guard lock(mutex_);
  release();
  try {
    backend_ = makeBackend();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bulkport: cannot start the USB transport: %s\n", e.what());
    return Status::Io;
  }
  return backend_ ? Status::Ok : Status::Io;
}

void Core::uninit() {
  std::lock_guard lock(mutex_);
  release();
}

std::size_t Core::busDevices() {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  if (!backend_ || backend_->refresh(count) != Status::Ok) return 0;
  return count;
}

std::size_t Core::ourDevices(std::int32_t vendorId, std::int32_t productId) {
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
  return own_.size();
}

Status Core::openDevice(std::int32_t n) {
  std::lock_guard lock(mutex_);
  if (!backend_ || n < 1 || static_cast<std::size_t>(n) > own_.size()) {
    closeCurrent();
    return Status::NotFound;
  }
  OwnDevice& own = own_[static_cast<std::size_t>(n) - 1];
  if (&own == current_) return Status::Ok;
  // Switching leaves the previous device open, so switching back is cheap;
  // a failed open closes it, as opening another device would have.
  OwnDevice* previous = current_;
  current_ = nullptr;
  if (!own.handle) {
    const Status status = connect(own);
    if (status != Status::Ok) {
      if (previous != nullptr) previous->handle.reset();
      return status;
    }
  }
  current_ = &own;
  return Status::Ok;
}

Status Core::resetDevice() {
  std::lock_guard lock(mutex_);
  if (current_ == nullptr) return Status::NotFound;
  const Status status = current_->handle->reset();
  failed(status);
  return status;
}

Status Core::reconnectDevice() {
  std::lock_guard lock(mutex_);
  if (current_ == nullptr) return Status::NotFound;
  const Status status = current_->handle->reenumerate();
  // The handle is dead either way; the next open finds the device again.
  closeCurrent();
  return status;
}

Status Core::sendEp1(std::span<const std::uint8_t> data, std::size_t& moved) {
  std::lock_guard lock(mutex_);
  moved = 0;
  const Endpoint* ep = bound(kEp1Out);
  if (ep == nullptr) return Status::NotFound;
  if (data.empty()) return Status::Ok;
  const Status status = current_->handle->bulkOut(kEp1Out, data, ep->timeoutMs, moved);
  failed(status);
  return status;
}

Status Core::readEp1(std::span<std::uint8_t> buffer, std::size_t& moved) {
  std::lock_guard lock(mutex_);
  moved = 0;
  const Endpoint* ep = bound(kEp1In);
  if (ep == nullptr) return Status::NotFound;
  if (buffer.empty()) return Status::Ok;
  const Status status =
      current_->handle->bulkIn(kEp1In, buffer.first(ep->cap(buffer.size())), ep->timeoutMs, moved);
  failed(status);
  return status;
}

// The request's own result does not matter: a camera that missed it sends
// nothing, and the pending read times out.
void Core::sendRequest(std::span<const std::uint8_t> request) {
  const Endpoint* ep = bound(kEp1Out);
  if (request.empty() || ep == nullptr) return;
  std::size_t sent = 0;
  (void)current_->handle->bulkOut(kEp1Out, request, ep->timeoutMs, sent);
}

Status Core::readEp2(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> request,
                     std::size_t& moved) {
  std::lock_guard lock(mutex_);
  moved = 0;
  if (buffer.empty()) {
    sendRequest(request);
    return Status::Ok;
  }
  const Endpoint* ep = bound(kEp2In);
  if (ep == nullptr) return Status::NotFound;
  Device& device = *current_->handle;
  Status status = device.beginIn(kEp2In, buffer.first(ep->cap(buffer.size())), ep->timeoutMs);
  if (status != Status::Ok) {
    // Without a pending read the camera's frames would stay queued and put the next batch out of
    // step.
    failed(status);
    return status;
  }
  try {
    sendRequest(request);
  } catch (...) {
    (void)device.finishIn(moved);  // never leave the read pending on the caller's buffer
    throw;
  }
  status = device.finishIn(moved);
  failed(status);
  return status;
}

Status Core::setEndpointParameters(std::uint8_t address, std::int32_t timeoutMs,
                                   std::int32_t transferSize) {
  std::lock_guard lock(mutex_);
  Endpoint* ep = bound(address);
  if (ep == nullptr) return Status::NotFound;
  if (timeoutMs < 0 || transferSize < 1) return Status::Invalid;
  // A time-out of 0 would mean "wait for ever" to the USB stack.
  ep->timeoutMs = std::max<unsigned>(static_cast<unsigned>(timeoutMs), 1);
  ep->transferSize = static_cast<std::size_t>(transferSize);
  current_->handle->configure(address, ep->timeoutMs, ep->transferSize);
  return Status::Ok;
}

}  // namespace bulkport
