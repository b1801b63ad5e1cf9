// The driver contract between the KV core and a USB backend.
//
// The core (kv_core.cpp) holds all of the transport's logic; a backend only
// lists devices, opens them and moves bytes. Two backends implement this
// contract: libusb-1.0 for real devices and the simulated bus. A backend is
// used by one thread at a time (the core's lock), but its devices may be held
// open side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bulkport {

// The outcome of every backend call, and of the transport's core: the
// library's one set of results. The KV functions turn them into their numbers.
enum class Status {
  Ok,
  Io,        // any other failure
  Invalid,   // an argument the call cannot take
  Access,    // no permission to open the device
  NoDevice,  // the device left the bus; its handle is dead
  NotFound,  // no such device or endpoint
  Busy,      // the device or endpoint is in use
  Timeout,   // also after partial data
  Overflow,  // the device sent more than was asked for
  Stall,     // the endpoint halted
};

struct DeviceInfo {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // Where the device sits on the bus. It survives a re-enumeration, so a device
  // is found again after it dropped off and came back.
  std::string location;
};

struct EndpointInfo {
  std::uint8_t address = 0;
  std::uint16_t maxPacketSize = 512;
};

// Longest product string a backend reports, in bytes of UTF-8.
inline constexpr std::size_t kMaxProductBytes = 127;

// An open device with its interface claimed. Destroying it finishes any
// transfer still pending, releases the interface and closes the device.
class Device {
 public:
  virtual ~Device() = default;

  // The bulk endpoints of the claimed interface, in descriptor order.
  virtual const std::vector<EndpointInfo>& endpoints() const = 0;

  // The product string (UTF-8, at most kMaxProductBytes), read from the
  // device through this handle; empty when the device has none.
  virtual Status product(std::string& out) = 0;

  // Port reset. The handle stays usable unless the device re-enumerates
  // (then later calls report NoDevice).
  virtual Status reset() = 0;

  // Makes the device drop off the bus and come back. The handle is dead
  // afterwards; the device is found again at the same location.
  virtual Status reenumerate() = 0;

  // Synchronous bulk OUT of all of data. Ok only when every byte went out;
  // `transferred` tells how many did.
  virtual Status bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data,
                         unsigned timeoutMs, std::size_t& transferred) = 0;

  // Synchronous bulk IN: completes on a full buffer, a short packet or a
  // zero-length packet. Overflow when a packet does not fit; Timeout when the
  // transfer has not completed in time, even after partial data.
  virtual Status bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> buffer, unsigned timeoutMs,
                        std::size_t& transferred) = 0;

  // Queues an asynchronous bulk IN with the completion rules of bulkIn; the
  // read is pending at the device when this returns Ok. At most one at a time.
  // The time-out runs from now.
  virtual Status beginIn(std::uint8_t endpoint, std::span<std::uint8_t> buffer,
                         unsigned timeoutMs) = 0;

  // Waits for the read that beginIn queued. A read that times out is cancelled
  // and reaped before this returns: nothing writes into its buffer afterwards.
  virtual Status finishIn(std::size_t& transferred) = 0;

  // Told the endpoint parameters that the host set; backends that show them
  // (the simulated bus) record them, the others need nothing.
  virtual void configure(std::uint8_t endpoint, unsigned timeoutMs, std::size_t transferSize) {
    (void)endpoint;
    (void)timeoutMs;
    (void)transferSize;
  }
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Takes a new snapshot of the devices on the bus, in an order that stays the
  // same while the bus does, and returns how many there are. Indices below
  // refer to the latest snapshot.
  virtual Status refresh(std::size_t& count) = 0;

  // Descriptor data of device i; needs no open.
  virtual DeviceInfo info(std::size_t i) const = 0;

  // Opens device i briefly to read its product string (see Device::product).
  virtual Status product(std::size_t i, std::string& out) = 0;

  // Opens device i and claims the interface that holds the camera's endpoints
  // (0x01, 0x81, 0x82). On failure nothing stays open.
  virtual Status open(std::size_t i, std::unique_ptr<Device>& out) = 0;
};

}  // namespace bulkport
