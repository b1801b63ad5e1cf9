// The simulated USB bus behind bulkport's simulated backend.
//
// The bus holds simulated devices, each with its descriptor data (IDs, product
// string, port path, endpoint list) and a DeviceModel: the device side of the
// spectrometer protocol. The KV functions reach the devices only through the
// bus's host side (kvsim_host.h), with the same completion rules as real bulk
// transfers. Tests and tools use this header to build buses, inject faults and
// read the transfer trace; they never reach a model through the device path.
//
// Unlike the product's libraries, which export only their C functions,
// libkvsim is a C++ library for tests and tools: it exports the kvsim
// namespace (this header, sim_camera.h and the other kvsim headers) and the C
// entry point kvsim_host_bus() of kvsim_host.h, and nothing else.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#define KVSIM_API __attribute__((visibility("default")))

namespace kvsim {

using Clock = std::chrono::steady_clock;

struct EndpointDesc {
  std::uint8_t address = 0;  // 0x01 EP1 OUT, 0x81 EP1 IN, 0x82 EP2 IN, ...
  std::uint16_t maxPacketSize = 512;
  // Whether data queued in whole packets ends with a zero-length packet. The
  // camera streams frames on EP2 without one: the host reads exact multiples
  // of the packet size there.
  bool endsWithZlp = true;
};

struct DeviceDesc {
  std::uint16_t vendorId = 0x04B4;
  std::uint16_t productId = 0x0328;
  std::string product = "Korvane Line Camera";
  std::string portPath;  // e.g. "1-2.3"; informational
  std::vector<EndpointDesc> endpoints{{0x01, 512}, {0x81, 512}, {0x82, 512, false}};
};

// The device's end of its endpoints, handed to the model on every call.
// Its methods may be called from inside DeviceModel callbacks.
class KVSIM_API DevicePort {
 public:
  virtual ~DevicePort() = default;
  // Queues one IN transfer's worth of bytes on an IN endpoint, visible to the
  // host from readyAt on (the default: at once). The bytes travel as
  // max-packet-size packets; the data ends with a short packet, or with a
  // zero-length packet when its length is a multiple of the packet size and
  // the endpoint ends its data that way (EndpointDesc::endsWithZlp).
  virtual void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, Clock::time_point readyAt = {}) = 0;
  // Drops everything queued on an IN endpoint.
  virtual void clearIn(std::uint8_t endpoint) = 0;
  // The bus clock: real time, or simulated time when the bus runs on a virtual clock.
  virtual Clock::time_point now() const = 0;
};

// The device side of one simulated device. The bus serialises calls per device.
class KVSIM_API DeviceModel {
 public:
  virtual ~DeviceModel() = default;
  // A bulk OUT transfer on EP1 OUT delivered these bytes; replies go to the port.
  virtual void onEp1Out(DevicePort& port, std::span<const std::uint8_t> data) = 0;
  // The host reset the device or it re-enumerated: drop transfer state.
  virtual void onReset(DevicePort& port) { (void)port; }
};

enum class Fault {
  None,
  Fail,                // every transfer on the endpoint fails at once
  Stall,               // the endpoint halts: transfers fail until the host resets the device
  Silence,             // IN transfers get no data and time out; OUT data is swallowed
  Partial,             // IN transfers deliver only `param` bytes of what is queued, then end short
  Babble,              // the device sends more than the host asked for: overflow error
  Latency,             // every transfer takes `param` ms longer
  Disconnect,          // the device leaves the bus: open and every transfer fail
  OpenFailure,         // the device stays listed but cannot be opened
  PartialThenSilence,  // IN transfers deliver `param` bytes, then nothing more: they time out
};

// Results of simulated transfers as the trace records them: bytes moved, or one of these.
enum class Error : int {
  Io = -1,        // the transfer failed (Fault::Fail, an endpoint the device lacks)
  Access = -3,    // the device cannot be opened (Fault::OpenFailure)
  NoDevice = -4,  // the device left the bus, or the handle predates its re-enumeration
  Busy = -6,      // an IN transfer is already pending on the endpoint
  Timeout = -7,
  Overflow = -8,  // the device sent more than the host asked for
  Stall = -9,
  Cancelled = -10,  // the host withdrew a pending IN transfer
};

// Something that happens to a device by itself, at a moment counted on the bus
// clock from the device's first frame request (its first IN transfer on EP2):
// a fault as Bus::setFault sets it, or the device's return to the bus.
// Faults that come this way, except Disconnect, last until the host resets the
// device or it re-enumerates, as a glitch of the camera's firmware does.
struct TimedEvent {
  enum class Kind { Fault, Reconnect } kind = Kind::Fault;
  Clock::duration after{};
  Fault fault = Fault::None;
  std::uint8_t endpoint = 0;
  int param = 0;
};

// What the host set on one endpoint of an open device (0: never set).
struct EndpointSettings {
  int timeoutMs = 0;
  std::size_t transferSize = 0;
};

struct TraceEntry {
  std::size_t device = 0;  // index on the bus
  std::uint8_t endpoint = 0;
  enum class Kind { Write, ReadQueued, ReadDone, Reset, Reconnect, Open, Close } kind = Kind::Write;
  std::vector<std::uint8_t> data;  // bytes written, or bytes read (ReadDone)
  int result = 0;                  // bytes moved, or a negative error
  Clock::time_point time{};        // bus clock when it happened
};

class KVSIM_API Bus {
 public:
  Bus();
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Adds a device at the end of the bus (driver order); returns its index.
  std::size_t add(DeviceDesc desc, std::shared_ptr<DeviceModel> model);
  void clear();
  std::size_t size() const;
  const DeviceDesc& desc(std::size_t index) const;
  std::shared_ptr<DeviceModel> model(std::size_t index) const;

  // Fault injection per device and endpoint (endpoint 0: every endpoint).
  // Faults stay until Fault::None clears them (with endpoint 0: all of the
  // device's faults); a stall also ends when the host resets the device, and
  // a disconnected device comes back only through reconnect().
  void setFault(std::size_t index, Fault fault, std::uint8_t endpoint = 0, int param = 0);
  // Brings a disconnected device back (re-enumeration), as a replug would.
  void reconnect(std::size_t index);
  // Events the device goes through by itself, in time order (replaces any
  // schedule set before). They happen on the bus clock whether or not the host
  // is waiting, and a transfer pending at that moment sees them at once.
  void schedule(std::size_t index, std::vector<TimedEvent> events);

  // The device's end of its endpoints, for tests that play the device by hand.
  DevicePort& port(std::size_t index);
  // Whether the host holds the device open, and what it set on an endpoint.
  bool isOpen(std::size_t index) const;
  EndpointSettings endpointSettings(std::size_t index, std::uint8_t endpoint) const;

  // Simulated time: waits for data that is due later advance the clock at once,
  // and so do time-outs and latency.
  void setVirtualClock(bool on);
  Clock::time_point now() const;
  void advanceClock(Clock::duration by);  // virtual clock only

  // The ordered record of every transfer, for tests.
  std::vector<TraceEntry> trace() const;
  void clearTrace();
  void setTracing(bool on);  // off by default outside tests: the trace grows with every transfer

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend class BusHost;
};

// The one bus of the process, used by the simulated backend.
KVSIM_API Bus& bus();

// Fills the bus with one of the built-in scenarios; false for an unknown name.
// The simulated backend asks for $KVUSB_SIM_SCENARIO (or "default") when it
// starts on an empty bus, with $KVUSB_SIM_STATE as the state folder when set.
KVSIM_API bool loadScenario(std::string_view name, Bus& bus);
// As above, each camera keeping its EEPROM, flash and identity in the folder
// (CameraModel::keepStateIn), in the file "<scenario>-<n>.kvsim" for the
// scenario's n-th device (from 0). An empty folder keeps nothing.
KVSIM_API bool loadScenario(std::string_view name, Bus& bus, const std::filesystem::path& stateFolder);
KVSIM_API std::vector<std::string> scenarioNames();

}  // namespace kvsim
