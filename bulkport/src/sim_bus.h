// The host side of the simulated bus.
//
// kvsim::Bus (kvsim.h) is what tests and scenarios see. Behind it, each device
// is a SimDevice: its endpoint FIFOs, faults and pending reads, with the USB
// bulk completion rules. The simulated backend drives it through the methods
// below, and so does the stand-in of libusb in the tests, so both backends meet
// the same device. All state is guarded by the one bus mutex; model callbacks
// run outside it, serialised per device, so they may call back into the port.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kvsim.h"

namespace kvsim {

class SimDevice;

// The state behind a Bus. Host handles share it, so a handle that outlives a
// clear() of the bus still finds its mutex.
struct BusState {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<SimDevice>> devices;
  bool virtualClock = false;
  Clock::time_point virtualNow{};
  bool tracing = false;
  std::vector<TraceEntry> trace;

  Clock::time_point nowLocked() const;
  void record(TraceEntry entry);  // mutex held
  // Sleeps until `until` or a change on the bus; on the virtual clock, moves
  // the clock to `until` instead. Mutex held.
  void waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point until);
};

// Transfer results: bytes moved (>= 0) or a negative kvsim::Error.
inline int errorCode(Error e) { return static_cast<int>(e); }

class SimDevice final : public DevicePort {
 public:
  // A host handle: valid until the device leaves the bus or re-enumerates.
  using Handle = std::uint64_t;
  using ReadId = std::uint64_t;

  SimDevice(BusState& bus, std::size_t index, DeviceDesc desc, std::shared_ptr<DeviceModel> model);

  // DevicePort: the model's end.
  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data,
               Clock::time_point readyAt) override;
  void clearIn(std::uint8_t endpoint) override;
  Clock::time_point now() const override;

  std::size_t index() const { return index_; }
  const DeviceDesc& desc() const { return desc_; }
  const std::shared_ptr<DeviceModel>& model() const { return model_; }

  // Host side. Every call on a dead handle fails with NoDevice.
  int open(Handle& handle);
  void close();
  int product(Handle handle, std::string& out) const;
  int reset(Handle handle);
  int reenumerate(Handle handle);
  int bulkOut(Handle handle, std::uint8_t endpoint, std::span<const std::uint8_t> data,
              unsigned timeoutMs);
  // Queues a read; it completes on a full buffer, a short or zero-length
  // packet, an error, or its time-out. Returns 0 and the read's id, or an error.
  int submitIn(Handle handle, std::uint8_t endpoint, std::span<std::uint8_t> buffer,
               unsigned timeoutMs, ReadId& read);
  // The read's result once it has completed, or nothing when `until` comes
  // first. The read is gone once its result has been returned.
  std::optional<int> waitIn(ReadId read, Clock::time_point until);
  // Withdraws a read: its result (Cancelled if it had not completed). Nothing
  // is written into its buffer afterwards.
  int cancelIn(ReadId read);
  void configure(std::uint8_t endpoint, unsigned timeoutMs, std::size_t transferSize);

  // Bus side.
  void setFault(Fault fault, std::uint8_t endpoint, int param);
  void replug();
  void remove();
  bool isOpen() const;
  EndpointSettings settings(std::uint8_t endpoint) const;

 private:
  struct Chunk {
    std::vector<std::uint8_t> data;
    std::size_t offset = 0;  // bytes already sent, whole packets; at the end a ZLP may remain
    Clock::time_point readyAt;
    bool endsTransfer = true;  // false: a stream of whole packets with no zero-length packet after it
  };
  struct Read {
    Handle handle = 0;
    std::uint8_t endpoint = 0;
    std::span<std::uint8_t> buffer;
    std::size_t filled = 0;
    Clock::time_point notBefore;
    Clock::time_point deadline;
    bool silenced = false;
    std::optional<int> result;
  };
  struct FaultSetting {
    Fault fault = Fault::None;
    int param = 0;
  };

  bool alive(Handle handle) const;
  const EndpointDesc* endpoint(std::uint8_t address) const;
  FaultSetting faultFor(std::uint8_t endpoint) const;
  Clock::duration latency(std::uint8_t endpoint) const;
  void advance(Read& read, Clock::time_point now);
  void drain(Read& read, std::deque<Chunk>& fifo, Clock::time_point now);
  void finish(Read& read, int result);
  void forgetTransferState();  // after a reset, re-enumeration or replug
  void notifyModelReset();
  void trace(TraceEntry::Kind kind, std::uint8_t endpoint, std::span<const std::uint8_t> data,
             int result);

  friend class SimBackendAccess;

  BusState& bus_;
  const std::size_t index_;
  const DeviceDesc desc_;
  const std::shared_ptr<DeviceModel> model_;
  std::mutex modelMutex_;  // serialises model callbacks

  bool present_ = true;  // false while disconnected
  bool removed_ = false;
  bool openFailure_ = false;
  Handle generation_ = 1;
  int openHandles_ = 0;
  std::map<std::uint8_t, FaultSetting> faults_;  // key 0: every endpoint
  std::map<std::uint8_t, std::deque<Chunk>> in_;
  std::map<std::uint8_t, EndpointSettings> settings_;
  std::map<ReadId, Read> reads_;
  ReadId nextRead_ = 1;
};

// What the host side reaches behind a Bus.
class SimBackendAccess {
 public:
  static std::shared_ptr<BusState> state(Bus& bus);
  // The devices on the bus (not those disconnected), in bus order.
  static std::vector<std::shared_ptr<SimDevice>> attached(Bus& bus);
};

}  // namespace kvsim
