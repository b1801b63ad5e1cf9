// The host side of the simulated bus: all that a USB backend sees of the
// simulated devices. bulkport's simulated backend and the tests' stand-in of
// libusb drive the devices through it alone, so both meet the same devices.
//
// The simulator is a shared library of its own (libkvsim). A transport that
// does not link it loads it at run time and looks up the one C entry point,
// kvsim_host_bus(); a program that links the simulator and loads the transport
// shares one bus with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvsim.h"

namespace kvsim {

// One simulated device as a USB host sees it. Results are bytes moved (>= 0)
// or a negative kvsim::Error; every call on a dead handle fails with NoDevice.
class KVSIM_API HostDevice {
 public:
  // A host handle: valid until the device leaves the bus or re-enumerates.
  using Handle = std::uint64_t;
  using ReadId = std::uint64_t;

  virtual ~HostDevice() = default;

  // The device's place on the bus; it stays when the device re-enumerates.
  virtual std::size_t index() const = 0;
  virtual const DeviceDesc& desc() const = 0;

  virtual int open(Handle& handle) = 0;
  virtual void close() = 0;
  virtual int product(Handle handle, std::string& out) const = 0;
  virtual int reset(Handle handle) = 0;
  virtual int reenumerate(Handle handle) = 0;
  virtual int bulkOut(Handle handle, std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs) = 0;
  // Queues a read; it completes on a full buffer, a short or zero-length
  // packet, an error, or its time-out. Returns 0 and the read's id, or an error.
  virtual int submitIn(Handle handle, std::uint8_t endpoint, std::span<std::uint8_t> buffer, unsigned timeoutMs,
                       ReadId& read) = 0;
  // The read's result once it has completed, or nothing when `until` comes
  // first. The read is gone once its result has been returned.
  virtual std::optional<int> waitIn(ReadId read, Clock::time_point until) = 0;
  // Withdraws a read: its result (Cancelled if it had not completed). Nothing
  // is written into its buffer afterwards.
  virtual int cancelIn(ReadId read) = 0;
  // The endpoint parameters that the host set, for Bus::endpointSettings.
  virtual void configure(std::uint8_t endpoint, unsigned timeoutMs, std::size_t transferSize) = 0;
};

// The process's one bus (kvsim::bus()) as the host sees it.
class KVSIM_API HostBus {
 public:
  virtual ~HostBus() = default;

  // The devices on the bus now (not those disconnected), in bus order. Each
  // keeps the bus's state alive while the host holds it, also past a clear().
  virtual std::vector<std::shared_ptr<HostDevice>> attached() = 0;
  // Puts the named built-in scenario on the bus when it is empty; a bus that
  // holds devices stays as it is. False for an empty bus and an unknown name.
  // With $KVUSB_SIM_STATE set, its cameras keep their state in that folder.
  virtual bool loadScenarioIfEmpty(std::string_view name) = 0;
  virtual std::vector<std::string> scenarioNames() const = 0;
  // The bus clock (see Bus::now).
  virtual Clock::time_point now() const = 0;
};

}  // namespace kvsim

// The entry point that a transport looks up after loading the simulator.
extern "C" KVSIM_API kvsim::HostBus* kvsim_host_bus(void);
