// The devices of the simulated bus.
//
// kvsim::Bus (kvsim.h) is what tests and scenarios see. Behind it, each device
// is a SimDevice: its endpoint FIFOs, faults and pending reads, with the USB
// bulk completion rules. USB backends drive it through its host side
// (kvsim_host.h). All state is guarded by the one bus mutex; model callbacks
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
#include "kvsim_host.h"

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

class SimDevice final : public DevicePort, public HostDevice {
 public:
  SimDevice(BusState& bus, std::size_t index, DeviceDesc desc, std::shared_ptr<DeviceModel> model);

  // DevicePort: the model's end.
  void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, Clock::time_point readyAt) override;
  void clearIn(std::uint8_t endpoint) override;
  Clock::time_point now() const override;

  const std::shared_ptr<DeviceModel>& model() const { return model_; }

  // HostDevice: the host's end.
  std::size_t index() const override { return index_; }
  const DeviceDesc& desc() const override { return desc_; }
  int open(Handle& handle) override;
  void close() override;
  int product(Handle handle, std::string& out) const override;
  int reset(Handle handle) override;
  int reenumerate(Handle handle) override;
  int bulkOut(Handle handle, std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs) override;
  int submitIn(Handle handle, std::uint8_t endpoint, std::span<std::uint8_t> buffer, unsigned timeoutMs,
               ReadId& read) override;
  std::optional<int> waitIn(ReadId read, Clock::time_point until) override;
  int cancelIn(ReadId read) override;
  void configure(std::uint8_t endpoint, unsigned timeoutMs, std::size_t transferSize) override;

  // Bus side.
  void setFault(Fault fault, std::uint8_t endpoint, int param);
  void replug();
  void schedule(std::vector<TimedEvent> events);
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
  void setFaultLocked(Fault fault, std::uint8_t endpoint, int param);
  void replugLocked();
  // The scheduled events due by `now` happen; the moment of the next one.
  void applyDue(Clock::time_point now);
  std::optional<Clock::time_point> nextEventAt() const;
  void trace(TraceEntry::Kind kind, std::uint8_t endpoint, std::span<const std::uint8_t> data, int result);

  friend class BusHost;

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

  std::vector<TimedEvent> schedule_;
  std::size_t nextEvent_ = 0;
  std::optional<Clock::time_point> scheduleStart_;  // the first frame request
  std::vector<std::uint8_t> glitches_;              // endpoints faulted by the schedule
  bool modelResetPending_ = false;                  // a scheduled replug, told to the model at its next command
};

}  // namespace kvsim
