// The exported KV functions: argument checks, then the core. No exception
// leaves this file; each function answers with its failure value instead. The
// core's results become the KV functions' numbers here and nowhere else.
#include "bulkport.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "backend_select.h"
#include "frame_request.h"
#include "kv_core.h"

using bulkport::core;
using bulkport::Status;

namespace {

// The largest device count KVCypressDevices reports.
constexpr std::size_t kMaxReportedDevices = 255;

template <typename F>
std::int32_t guarded(std::int32_t failure, F&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return failure;
  }
}

// 1 done, else `failed`.
std::int32_t done(Status status, std::int32_t failed = -1) {
  return status == Status::Ok ? 1 : failed;
}

// The bytes a completed transfer moved, else -1.
std::int32_t bytesMoved(Status status, std::size_t moved) {
  return status == Status::Ok ? static_cast<std::int32_t>(moved) : -1;
}

// A buffer of `length` bytes, or nothing when the arguments cannot describe one.
template <typename Byte, typename Void>
bool bytes(Void* buffer, std::int32_t length, std::span<Byte>& out) {
  if (length < 0 || (buffer == nullptr && length > 0)) return false;
  out = std::span<Byte>(static_cast<Byte*>(buffer), static_cast<std::size_t>(length));
  return true;
}

std::int32_t readWithRequest(void* buffer, std::int32_t length, std::int32_t* received,
                             const bulkport::FrameRequest& request) {
  if (received == nullptr) return -1;
  *received = -1;
  std::span<std::uint8_t> data;
  if (!bytes<std::uint8_t>(buffer, length, data)) return 1;
  std::size_t moved = 0;
  const Status status = core().readEp2(data, request.view(), moved);
  *received = bytesMoved(status, moved);
  return 1;
}

}  // namespace

extern "C" {

int32_t KVUSBInit(int32_t windowHandle) {
  (void)windowHandle;  // device-change notifications go to no window here
  return guarded(-1, [] { return done(core().init(bulkport::makeBackend)); });
}

int32_t KVUSBUnInit(void) {
  return guarded(1, [] {
    core().uninit();
    return 1;
  });
}

int32_t KVCypressDevices(void) {
  return guarded(0, [] {
    return static_cast<std::int32_t>(std::min(core().busDevices(), kMaxReportedDevices));
  });
}

int32_t KVOurDevices(int32_t vendorId, int32_t productId) {
  return guarded(0,
                 [&] { return static_cast<std::int32_t>(core().ourDevices(vendorId, productId)); });
}

int32_t KVOpenDevice(int32_t vendorId, int32_t productId, int32_t n) {
  (void)vendorId;  // the device was chosen by KVOurDevices
  (void)productId;
  return guarded(0, [&] { return done(core().openDevice(n), 0); });
}

int32_t KVResetDevice(void) {
  return guarded(-1, [] { return done(core().resetDevice()); });
}

int32_t KVReConnectDevice(void) {
  return guarded(-1, [] { return done(core().reconnectDevice()); });
}

int32_t KVBulkOutEP1_SendData(const void* buffer, int32_t length) {
  return guarded(-1, [&] {
    std::span<const std::uint8_t> data;
    // No buffer is refused even for no bytes: there is nothing to send from.
    if (buffer == nullptr || !bytes<const std::uint8_t>(buffer, length, data)) return -1;
    std::size_t moved = 0;
    const Status status = core().sendEp1(data, moved);
    return bytesMoved(status, moved);
  });
}

int32_t KVBulkInEP1_GetData(void* buffer, int32_t length) {
  return guarded(-1, [&] {
    std::span<std::uint8_t> data;
    if (!bytes<std::uint8_t>(buffer, length, data)) return -1;
    std::size_t moved = 0;
    const Status status = core().readEp1(data, moved);
    return bytesMoved(status, moved);
  });
}

int32_t KVBulkInEP2_GetRawData(void* buffer, int32_t length) {
  return guarded(-1, [&] {
    std::span<std::uint8_t> data;
    if (!bytes<std::uint8_t>(buffer, length, data)) return -1;
    std::size_t moved = 0;
    const Status status = core().readEp2(data, {}, moved);
    return bytesMoved(status, moved);
  });
}

int32_t KVBulkInEP2_GetRawData2(void* buffer, int32_t length, int32_t* received, int32_t count) {
  return guarded(-1, [&] {
    return readWithRequest(buffer, length, received, bulkport::frameRequest8(count));
  });
}

int32_t KVBulkInEP2_GetRawData3(void* buffer, int32_t length, int32_t* received, int32_t count) {
  return guarded(-1, [&] {
    return readWithRequest(buffer, length, received, bulkport::frameRequest16(count));
  });
}

int32_t KVSetEPParameters(uint8_t address, int32_t timeoutMs, int32_t transferSize) {
  return guarded(-1, [&] {
    switch (core().setEndpointParameters(address, timeoutMs, transferSize)) {
      case Status::Ok: return 1;
      case Status::NotFound: return 0;  // not bound, or another address
      default: return -1;
    }
  });
}

}  // extern "C"
