// The transport's logic, once for every backend: the list of own devices and
// their ordinals, the current device and its endpoint bindings, endpoint
// parameters, and the EP2 read with its frame request. One lock serialises
// every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "backend.h"

namespace bulkport {

inline constexpr std::uint8_t kEp1Out = 0x01;
inline constexpr std::uint8_t kEp1In = 0x81;
inline constexpr std::uint8_t kEp2In = 0x82;

// Well below the 1500 ms that the engine waits for its grab thread to end.
inline constexpr unsigned kDefaultTimeoutMs = 1000;
inline constexpr std::size_t kDefaultTransferSize = 0x10000;

using BackendFactory = std::function<std::unique_ptr<Backend>()>;

class Core {
 public:
  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Each does what the KV function of the same purpose does (bulkport.h).
  // NotFound: no device current, no such device, or the endpoint not bound.
  // Io when the backend cannot start.
  Status init(const BackendFactory& makeBackend);
  void uninit();
  // The devices on the bus; none before init.
  std::size_t busDevices();
  // The own devices found.
  std::size_t ourDevices(std::int32_t vendorId, std::int32_t productId);
  Status openDevice(std::int32_t n);
  Status resetDevice();
  Status reconnectDevice();
  // `moved` gets the bytes written or read; Ok only when the transfer completed.
  Status sendEp1(std::span<const std::uint8_t> data, std::size_t& moved);
  Status readEp1(std::span<std::uint8_t> buffer, std::size_t& moved);
  // A non-empty request goes out on EP1 OUT once the read is pending, and only then.
  Status readEp2(std::span<std::uint8_t> buffer, std::span<const std::uint8_t> request,
                 std::size_t& moved);
  // Invalid for a negative time-out or a size below 1.
  Status setEndpointParameters(std::uint8_t address, std::int32_t timeoutMs,
                               std::int32_t transferSize);

 private:
  struct Endpoint {
    bool bound = false;
    std::uint16_t maxPacketSize = 512;
    unsigned timeoutMs = kDefaultTimeoutMs;
    std::size_t transferSize = kDefaultTransferSize;

    // One transfer asks for at most the transfer size, in whole packets.
    std::size_t cap(std::size_t length) const;
  };

  struct OwnDevice {
    std::string location;
    std::int32_t vendorId = 0;
    std::int32_t productId = 0;
    std::unique_ptr<Device> handle;  // kept open until the device is lost or the list rebuilt
    Endpoint ep1Out, ep1In, ep2In;
  };

  void release();
  void closeCurrent();
  void failed(Status status);
  Status connect(OwnDevice& own);
  Endpoint* bound(std::uint8_t address);
  void sendRequest(std::span<const std::uint8_t> request);

  std::mutex mutex_;
  std::unique_ptr<Backend> backend_;  // null while uninitialised
  std::vector<OwnDevice> own_;        // in bus order; ordinal n is own_[n - 1]
  OwnDevice* current_ = nullptr;
};

// The process's one transport.
Core& core();

}  // namespace bulkport
