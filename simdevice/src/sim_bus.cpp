/*
 * Simulates a USB bus in memory, with host calls on one side and device models on the other. A
 * write to endpoint 0x01 goes to the model, whose answers enter a FIFO for each endpoint through
 * queueIn; the host collects them with submitIn followed by waitIn or cancelIn. One mutex in
 * BusState guards the devices' transfer state, and its condition variable wakes waiting reads.
 * Model callbacks run under a mutex of their own with the bus mutex released, because the model's
 * calls back into the device lock it. Nothing runs in the background: scheduled events and read
 * progress are worked out when a call looks at the clock.
 */
#include "sim_bus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kvsim {

namespace {

constexpr std::uint8_t kDirectionIn = 0x80;
constexpr std::uint8_t kEp1Out = 0x01;
constexpr std::uint8_t kEp2In = 0x82;

// Bit 7 of an endpoint address gives the direction: 0x82 & 0x80 is non-zero, so it is IN, while
// 0x01 gives zero and is OUT.
bool isIn(std::uint8_t endpoint) { return (endpoint & kDirectionIn) != 0; }

Clock::time_point after(Clock::time_point from, unsigned ms) { return from + std::chrono::milliseconds(ms); }

}  // namespace

// --- BusState ---------------------------------------------------------------

Clock::time_point BusState::nowLocked() const { return virtualClock ? virtualNow : Clock::now(); }

void BusState::record(TraceEntry entry) {
  if (!tracing) return;
  // The time is stamped here, under the bus mutex, so entries stand in the order in which they
  // were recorded.
  entry.time = nowLocked();
  trace.push_back(std::move(entry));
}

// With the virtual clock this doesn't block: time jumps to the moment asked for and the lock stays
// held. With the real clock the mutex is released during the wait, and the wait can end early, so
// callers must loop and look up their state again.
void BusState::waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
  if (virtualClock) {
    // The maximum keeps virtual time from running backwards when the moment asked for has already
    // passed.
    virtualNow = std::max(virtualNow, until);
    changed.notify_all();
  } else {
    changed.wait_until(lock, until);
  }
}

// --- SimDevice: the model's end -----------------------------------------------

SimDevice::SimDevice(BusState& bus, std::size_t index, DeviceDesc desc, std::shared_ptr<DeviceModel> model)
    : bus_(bus), index_(index), desc_(std::move(desc)), model_(std::move(model)) {}

// Locks the bus mutex, so it must be called without it, as from a model callback. The bytes are
// copied into the FIFO and the caller's buffer is free again on return; a readyAt in the future
// holds them back until then.
void SimDevice::queueIn(std::uint8_t address, std::span<const std::uint8_t> data, Clock::time_point readyAt) {
  std::lock_guard lock(bus_.mutex);
  applyDue(bus_.nowLocked());
  const EndpointDesc* ep = endpoint(address);
  // A device off the bus, or an endpoint it does not have, sends nothing.
  if (removed_ || !present_ || ep == nullptr || !isIn(address)) return;
  // An empty transfer is itself a zero-length packet; otherwise the endpoint decides
  // whether whole-packet data is closed by one.
  const bool endsTransfer = data.empty() || ep->endsWithZlp;
  in_[address].push_back(Chunk{{data.begin(), data.end()}, 0, readyAt, endsTransfer});
  bus_.changed.notify_all();
}

// Drops what is queued but leaves a pending read alone; that read goes on waiting for new data or
// its time-out.
void SimDevice::clearIn(std::uint8_t address) {
  std::lock_guard lock(bus_.mutex);
  in_.erase(address);
}

Clock::time_point SimDevice::now() const {
  std::lock_guard lock(bus_.mutex);
  return bus_.nowLocked();
}

// --- SimDevice: helpers (bus mutex held) --------------------------------------

bool SimDevice::alive(Handle handle) const { return !removed_ && present_ && handle == generation_; }

const EndpointDesc* SimDevice::endpoint(std::uint8_t address) const {
  for (const EndpointDesc& ep : desc_.endpoints)
    if (ep.address == address) return &ep;
  return nullptr;
}

// A setting for the endpoint itself wins over one for address 0, which stands for all endpoints
// that have none of their own.
SimDevice::FaultSetting SimDevice::faultFor(std::uint8_t address) const {
  if (auto it = faults_.find(address); it != faults_.end()) return it->second;
  if (auto it = faults_.find(0); it != faults_.end()) return it->second;
  return {};
}

Clock::duration SimDevice::latency(std::uint8_t address) const {
  const FaultSetting f = faultFor(address);
  return f.fault == Fault::Latency ? std::chrono::milliseconds(std::max(f.param, 0)) : Clock::duration::zero();
}

void SimDevice::trace(TraceEntry::Kind kind, std::uint8_t address, std::span<const std::uint8_t> data, int result) {
  if (!bus_.tracing) return;
  TraceEntry entry;
  entry.device = index_;
  entry.endpoint = address;
  entry.kind = kind;
  entry.data.assign(data.begin(), data.end());
  entry.result = result;
  bus_.record(std::move(entry));
}

// Only marks the read as done; waitIn or cancelIn removes it later. The trace gets the bytes that
// did arrive, also when the result is an error.
void SimDevice::finish(Read& read, int result) {
  read.result = result;
  trace(TraceEntry::Kind::ReadDone, read.endpoint, read.buffer.first(read.filled), result);
}

// What a reset or replug wipes: queued data, endpoint settings, stalls and faults that came from
// the schedule. Other faults set through setFault stay in force, and pending reads are not
// touched.
void SimDevice::forgetTransferState() {
  in_.clear();
  settings_.clear();
  std::erase_if(faults_, [](const auto& f) { return f.second.fault == Fault::Stall; });
  for (std::uint8_t address : glitches_) faults_.erase(address);
  glitches_.clear();
  bus_.changed.notify_all();
}

// Must be called without the bus mutex, since the model may call queueIn, clearIn or now from
// onReset, and each of them locks it.
void SimDevice::notifyModelReset() {
  if (!model_) return;
  std::lock_guard lock(modelMutex_);
  model_->onReset(*this);
}

// There is no next event until the first EP2 read has set the start. Only the front of the list is
// looked at, so events must be in order of time: one listed too late waits for those before it.
std::optional<Clock::time_point> SimDevice::nextEventAt() const {
  if (!scheduleStart_ || nextEvent_ >= schedule_.size()) return std::nullopt;
  return *scheduleStart_ + schedule_[nextEvent_].after;
}

// Catches up with all events due by now, in order. With a disconnect at 3 s and a reconnect at 6
// s, a first call at 7 s applies both; the generation has then risen twice, so handles from before
// stay dead.
void SimDevice::applyDue(Clock::time_point now) {
  for (auto at = nextEventAt(); at && *at <= now; at = nextEventAt()) {
    const TimedEvent event = schedule_[nextEvent_++];
    if (event.kind == TimedEvent::Kind::Reconnect) {
      replugLocked();
      modelResetPending_ = true;  // told at the model's next command, outside the bus mutex
      continue;
    }
    setFaultLocked(event.fault, event.endpoint, event.param);
    // Remembers which faults forgetTransferState has to lift. Disconnect and OpenFailure are not
    // kept in faults_, and None leaves nothing to lift.
    if (event.fault != Fault::Disconnect && event.fault != Fault::OpenFailure && event.fault != Fault::None)
      glitches_.push_back(event.endpoint);
  }
}

// Moves ready packets from the endpoint's FIFO into the read, by the rules of
// a bulk IN transfer: it ends on a full buffer, a short packet or a
// zero-length packet, and a packet larger than the room left is an overflow.
void SimDevice::drain(Read& read, std::deque<Chunk>& fifo, Clock::time_point now) {
  // The endpoint is known to exist because submitIn refuses unknown addresses. The minimum of 1
  // prevents a division by zero below.
  const std::size_t mps = std::max<std::size_t>(endpoint(read.endpoint)->maxPacketSize, 1);
  while (!read.result && !fifo.empty() && fifo.front().readyAt <= now) {
    Chunk& chunk = fifo.front();
    const std::size_t avail = chunk.data.size() - chunk.offset;
    const std::size_t room = read.buffer.size() - read.filled;
    // With 512-byte packets, a 1024-byte chunk fills a 1024-byte read at once and stays queued
    // with nothing left in it. If it ends its transfer, the next read takes it as a zero-length
    // packet and returns 0; if not, it is dropped and the following chunk continues the read.
    if (avail == 0) {  // the zero-length packet that ends a whole-packet transfer
      const bool zlp = chunk.endsTransfer;
      fifo.pop_front();
      if (zlp) finish(read, static_cast<int>(read.filled));
    } else if (avail >= mps) {
      // Only whole packets are copied. With 1300 bytes queued, 512-byte packets and room for 700,
      // one packet fits; on the next pass 188 bytes of room hold none, so the read ends in an
      // overflow.
      const std::size_t packets = std::min(avail / mps, room / mps);
      if (packets == 0) {
        chunk.offset += mps;  // the packet is lost with the error
        finish(read, errorCode(Error::Overflow));
        break;
      }
      const std::size_t bytes = packets * mps;
      std::memcpy(read.buffer.data() + read.filled, chunk.data.data() + chunk.offset, bytes);
      chunk.offset += bytes;
      read.filled += bytes;
      if (read.filled == read.buffer.size()) finish(read, static_cast<int>(read.filled));
    } else {  // the short packet that ends the data
      if (avail > room) {
        fifo.pop_front();
        finish(read, errorCode(Error::Overflow));
        break;
      }
      std::memcpy(read.buffer.data() + read.filled, chunk.data.data() + chunk.offset, avail);
      read.filled += avail;
      fifo.pop_front();
      finish(read, static_cast<int>(read.filled));
    }
  }
}

// Brings a read up to date at the given time. The order matters: a result once set is final, a
// dead handle comes before any data, and the time-out is tested last, so data ready exactly at the
// deadline still counts. Faults are looked up on each call and so also hit reads that were already
// waiting.
void SimDevice::advance(Read& read, Clock::time_point now) {
  if (read.result) return;
  if (!alive(read.handle)) return finish(read, errorCode(Error::NoDevice));
  const FaultSetting f = faultFor(read.endpoint);
  auto& fifo = in_[read.endpoint];
  const bool ready = now >= read.notBefore && !fifo.empty() && fifo.front().readyAt <= now;
  switch (f.fault) {
    case Fault::Stall: return finish(read, errorCode(Error::Stall));
    case Fault::Fail: return finish(read, errorCode(Error::Io));
    case Fault::Babble:
      if (ready) {
        // The reply is used up without copying a byte. The fault stays set, so later replies
        // overflow too until it is lifted.
        fifo.pop_front();
        return finish(read, errorCode(Error::Overflow));
      }
      break;
    case Fault::Partial:
    case Fault::PartialThenSilence:
      if (ready && !read.silenced) {
        Chunk& chunk = fifo.front();
        // With a parameter of 100 and a 512-byte chunk, 100 bytes reach the buffer and the rest is
        // dropped. Partial then ends the read with 100; PartialThenSilence leaves it open without
        // further data, so it normally runs into its time-out.
        const std::size_t bytes = std::min({static_cast<std::size_t>(std::max(f.param, 0)),
                                            chunk.data.size() - chunk.offset, read.buffer.size() - read.filled});
        std::memcpy(read.buffer.data() + read.filled, chunk.data.data() + chunk.offset, bytes);
        read.filled += bytes;
        fifo.pop_front();  // the device cut its transfer short
        if (f.fault == Fault::Partial) return finish(read, static_cast<int>(read.filled));
        read.silenced = true;
      }
      break;
    // Queued data stays in the FIFO, where a later read can still get it once the fault is lifted.
    case Fault::Silence: break;
    default:
      if (now >= read.notBefore) drain(read, fifo, now);
      break;
  }
  if (!read.result && now >= read.deadline) finish(read, errorCode(Error::Timeout));
}

// --- SimDevice: host side -----------------------------------------------------

int SimDevice::open(Handle& handle) {
  std::lock_guard lock(bus_.mutex);
  applyDue(bus_.nowLocked());
  int result = 0;
  if (removed_ || !present_)
    result = errorCode(Error::NoDevice);
  else if (openFailure_)
    result = errorCode(Error::Access);
  trace(TraceEntry::Kind::Open, 0, {}, result);
  if (result == 0) {
    ++openHandles_;
    // A handle is the generation number at the time of opening. Whatever raises the generation
    // makes all earlier handles invalid at once.
    handle = generation_;
  }
  return result;
}

void SimDevice::close() {
  std::lock_guard lock(bus_.mutex);
  // The count also covers handles that went stale through an unplug, so those must be closed as
  // well.
  if (openHandles_ > 0) --openHandles_;
  trace(TraceEntry::Kind::Close, 0, {}, 0);
}

int SimDevice::product(Handle handle, std::string& out) const {
  std::lock_guard lock(bus_.mutex);
  if (!alive(handle)) return errorCode(Error::NoDevice);
  out = desc_.product;
  return 0;
}

// The generation stays the same, so the caller's handle remains valid. The model is told after the
// inner block has released the bus mutex.
int SimDevice::reset(Handle handle) {
  {
    std::lock_guard lock(bus_.mutex);
    applyDue(bus_.nowLocked());
    if (!alive(handle)) return errorCode(Error::NoDevice);
    modelResetPending_ = false;
    forgetTransferState();
    trace(TraceEntry::Kind::Reset, 0, {}, 0);
  }
  notifyModelReset();
  return 0;
}

// Like reset, but the new generation kills the caller's own handle too: the host must open the
// device again, and reads still pending end with NoDevice.
int SimDevice::reenumerate(Handle handle) {
  {
    std::lock_guard lock(bus_.mutex);
    applyDue(bus_.nowLocked());
    if (!alive(handle)) return errorCode(Error::NoDevice);
    modelResetPending_ = false;
    ++generation_;
    forgetTransferState();
    trace(TraceEntry::Kind::Reconnect, 0, {}, 0);
  }
  notifyModelReset();
  return 0;
}

// Waits out any latency, checks for faults and then hands the data to the model in the caller's
// thread. By the time it returns, the model's onEp1Out has run.
int SimDevice::bulkOut(Handle handle, std::uint8_t address, std::span<const std::uint8_t> data, unsigned timeoutMs) {
  bool deliver = false;
  bool resetFirst = false;
  {
    std::unique_lock lock(bus_.mutex);
    applyDue(bus_.nowLocked());
    auto fail = [&](Error e) {
      trace(TraceEntry::Kind::Write, address, data, errorCode(e));
      return errorCode(e);
    };
    if (!alive(handle)) return fail(Error::NoDevice);
    if (endpoint(address) == nullptr || isIn(address)) return fail(Error::Io);
    const Clock::time_point start = bus_.nowLocked();
    const Clock::time_point deadline = after(start, timeoutMs);
    // With a latency of 50 ms and a time-out of 20 ms the call waits 20 ms and fails with Timeout.
    // With no latency, due equals start, so even a time-out of 0 lets the write through.
    const Clock::time_point due = start + latency(address);
    while (bus_.nowLocked() < std::min(due, deadline)) bus_.waitUntil(lock, std::min(due, deadline));
    // The wait may have released the mutex or moved time past an event, so events, handle and
    // fault are all looked at afresh.
    applyDue(bus_.nowLocked());
    if (!alive(handle)) return fail(Error::NoDevice);
    if (due > deadline) return fail(Error::Timeout);
    const Fault fault = faultFor(address).fault;
    if (fault == Fault::Fail) return fail(Error::Io);
    if (fault == Fault::Stall) return fail(Error::Stall);
    // A silent device, or an OUT endpoint other than EP1, accepts the bytes: the host sees a full
    // write, but the model never hears of it.
    deliver = fault != Fault::Silence && address == kEp1Out && model_;
    // The flag is taken only by a write that reaches the model; otherwise it stays set for a later
    // one.
    resetFirst = deliver && std::exchange(modelResetPending_, false);
    trace(TraceEntry::Kind::Write, address, data, static_cast<int>(data.size()));
  }
  if (resetFirst) notifyModelReset();
  if (deliver) {
    std::lock_guard lock(modelMutex_);
    model_->onEp1Out(*this, data);
  }
  return static_cast<int>(data.size());
}

// Queues a read and returns 0 or an error code. Only a view of the buffer is kept, so the memory
// must stay valid until waitIn returns a result or cancelIn is called. Each endpoint takes one
// unfinished read at a time; a finished one not yet collected doesn't block the next.
int SimDevice::submitIn(Handle handle, std::uint8_t address, std::span<std::uint8_t> buffer, unsigned timeoutMs,
                        ReadId& id) {
  std::lock_guard lock(bus_.mutex);
  applyDue(bus_.nowLocked());
  // The size is there for the trace entry; the host gets 0 on success.
  int result = static_cast<int>(buffer.size());
  if (!alive(handle))
    result = errorCode(Error::NoDevice);
  else if (endpoint(address) == nullptr || !isIn(address) || faultFor(address).fault == Fault::Fail)
    result = errorCode(Error::Io);
  else if (std::any_of(reads_.begin(), reads_.end(),
                       [&](const auto& r) { return r.second.endpoint == address && !r.second.result; }))
    result = errorCode(Error::Busy);
  trace(TraceEntry::Kind::ReadQueued, address, {}, result);
  if (result < 0) return result;
  const Clock::time_point now = bus_.nowLocked();
  // The first accepted EP2 read starts the schedule; later ones don't move it.
  if (address == kEp2In && !scheduleStart_) scheduleStart_ = now;
  id = nextRead_++;
  Read read;
  read.handle = handle;
  read.endpoint = address;
  read.buffer = buffer;
  read.notBefore = now + latency(address);
  read.deadline = after(now, timeoutMs);
  reads_.emplace(id, read);
  return 0;
}

// Returns the read's result and forgets the read, or nullopt if `until` comes first; the read then
// stays queued and can be waited for again. A moment already past makes this a single poll.
std::optional<int> SimDevice::waitIn(ReadId id, Clock::time_point until) {
  std::unique_lock lock(bus_.mutex);
  for (;;) {
    // Looked up on each pass because another thread may cancel the read while the wait has the
    // mutex released.
    auto it = reads_.find(id);
    if (it == reads_.end()) return errorCode(Error::Io);
    Read& read = it->second;
    const Clock::time_point now = bus_.nowLocked();
    applyDue(now);
    advance(read, now);
    if (read.result) {
      const int result = *read.result;
      reads_.erase(it);
      return result;
    }
    if (now >= until) return std::nullopt;
    // Sleep until the next moment something can change: new data (notified),
    // data queued for later, the end of a latency, the time-out, or `until`.
    Clock::time_point wake = std::min(read.deadline, until);
    if (read.notBefore > now) wake = std::min(wake, read.notBefore);
    const auto& fifo = in_[read.endpoint];
    // Data that is ready but held back, as by Silence, must not set the wake time: a moment in the
    // past would make this loop spin instead of sleeping until the deadline.
    if (!fifo.empty() && fifo.front().readyAt > now) wake = std::min(wake, fifo.front().readyAt);
    if (const auto event = nextEventAt()) wake = std::min(wake, *event);
    bus_.waitUntil(lock, wake);
  }
}

int SimDevice::cancelIn(ReadId id) {
  std::lock_guard lock(bus_.mutex);
  applyDue(bus_.nowLocked());
  auto it = reads_.find(id);
  if (it == reads_.end()) return errorCode(Error::Io);
  // A read that has already finished keeps its own result. Data still in the FIFO is not fetched
  // first, so it is left for the next read.
  if (!it->second.result) finish(it->second, errorCode(Error::Cancelled));
  const int result = *it->second.result;
  reads_.erase(it);
  return result;
}

void SimDevice::configure(std::uint8_t address, unsigned timeoutMs, std::size_t transferSize) {
  std::lock_guard lock(bus_.mutex);
  // Stored only for settings() to report; transfers here use the time-out passed with each call.
  settings_[address] = EndpointSettings{static_cast<int>(timeoutMs), transferSize};
}

// --- SimDevice: bus side ------------------------------------------------------

void SimDevice::setFault(Fault fault, std::uint8_t address, int param) {
  std::lock_guard lock(bus_.mutex);
  setFaultLocked(fault, address, param);
}

void SimDevice::setFaultLocked(Fault fault, std::uint8_t address, int param) {
  switch (fault) {
    case Fault::Disconnect:
      present_ = false;
      // The new generation keeps old handles dead even after the device is plugged in again.
      ++generation_;
      in_.clear();
      break;
    case Fault::OpenFailure: openFailure_ = true; break;
    case Fault::None:
      // Address 0 lifts all faults and the open failure. Any other address loses only its own
      // setting, so a fault set for address 0 applies to it again. Neither brings back a
      // disconnected device; that takes a replug.
      if (address == 0) {
        faults_.clear();
        openFailure_ = false;
      } else {
        faults_.erase(address);
      }
      break;
    default: faults_[address] = FaultSetting{fault, param}; break;
  }
  bus_.changed.notify_all();
}

void SimDevice::replugLocked() {
  present_ = true;
  ++generation_;
  forgetTransferState();
  trace(TraceEntry::Kind::Reconnect, 0, {}, 0);
}

void SimDevice::replug() {
  {
    std::lock_guard lock(bus_.mutex);
    replugLocked();
    // The model is told directly below, so a notice still pending from a scheduled reconnect would
    // reach it twice.
    modelResetPending_ = false;
  }
  notifyModelReset();
}

void SimDevice::schedule(std::vector<TimedEvent> events) {
  std::lock_guard lock(bus_.mutex);
  // Replaces the old list; the new one waits for the next EP2 read to start its clock.
  schedule_ = std::move(events);
  nextEvent_ = 0;
  scheduleStart_.reset();
  bus_.changed.notify_all();
}

// Unlike a disconnect this is final: replugging sets present_ but leaves removed_ as it is, so the
// device stays unreachable.
void SimDevice::remove() {
  std::lock_guard lock(bus_.mutex);
  removed_ = true;
  ++generation_;
  in_.clear();
  bus_.changed.notify_all();
}

bool SimDevice::isOpen() const {
  std::lock_guard lock(bus_.mutex);
  return openHandles_ > 0;
}

EndpointSettings SimDevice::settings(std::uint8_t address) const {
  std::lock_guard lock(bus_.mutex);
  auto it = settings_.find(address);
  return it == settings_.end() ? EndpointSettings{} : it->second;
}

// --- Bus ----------------------------------------------------------------------

struct Bus::Impl {
  std::shared_ptr<BusState> state = std::make_shared<BusState>();

  // Returns a shared owner and releases the mutex, because the device methods called on it lock
  // that same mutex again.
  std::shared_ptr<SimDevice> device(std::size_t index) const {
    std::lock_guard lock(state->mutex);
    if (index >= state->devices.size()) throw std::out_of_range("kvsim: no device at that index");
    return state->devices[index];
  }
};

Bus::Bus() : impl_(std::make_unique<Impl>()) {}

Bus::~Bus() { clear(); }

std::size_t Bus::add(DeviceDesc desc, std::shared_ptr<DeviceModel> model) {
  BusState& s = *impl_->state;
  std::lock_guard lock(s.mutex);
  // Devices are only appended, so an index stays valid until clear().
  const std::size_t index = s.devices.size();
  s.devices.push_back(std::make_shared<SimDevice>(s, index, std::move(desc), std::move(model)));
  return index;
}

void Bus::clear() {
  // The list is moved out under the lock and the devices are removed after it is released, since
  // remove() locks the mutex itself.
  std::vector<std::shared_ptr<SimDevice>> gone;
  {
    std::lock_guard lock(impl_->state->mutex);
    gone.swap(impl_->state->devices);
  }
  // Handles still held by the host see their device gone.
  for (const auto& device : gone) device->remove();
}

std::size_t Bus::size() const {
  std::lock_guard lock(impl_->state->mutex);
  return impl_->state->devices.size();
}

const DeviceDesc& Bus::desc(std::size_t index) const { return impl_->device(index)->desc(); }

std::shared_ptr<DeviceModel> Bus::model(std::size_t index) const { return impl_->device(index)->model(); }

void Bus::setFault(std::size_t index, Fault fault, std::uint8_t endpoint, int param) {
  impl_->device(index)->setFault(fault, endpoint, param);
}

void Bus::reconnect(std::size_t index) { impl_->device(index)->replug(); }

void Bus::schedule(std::size_t index, std::vector<TimedEvent> events) {
  impl_->device(index)->schedule(std::move(events));
}

// The reference doesn't keep the device alive; it is good only while something else owns the
// device, such as the bus until clear().
DevicePort& Bus::port(std::size_t index) { return *impl_->device(index); }

bool Bus::isOpen(std::size_t index) const { return impl_->device(index)->isOpen(); }

EndpointSettings Bus::endpointSettings(std::size_t index, std::uint8_t endpoint) const {
  return impl_->device(index)->settings(endpoint);
}

void Bus::setVirtualClock(bool on) {
  BusState& s = *impl_->state;
  std::lock_guard lock(s.mutex);
  // Virtual time starts at the real time, so moments already stored in reads and queued data keep
  // their meaning. Switching on twice doesn't set it back.
  if (on && !s.virtualClock) s.virtualNow = Clock::now();
  s.virtualClock = on;
  s.changed.notify_all();
}

Clock::time_point Bus::now() const {
  std::lock_guard lock(impl_->state->mutex);
  return impl_->state->nowLocked();
}

void Bus::advanceClock(Clock::duration by) {
  BusState& s = *impl_->state;
  std::lock_guard lock(s.mutex);
  if (!s.virtualClock) throw std::logic_error("kvsim: advanceClock needs the virtual clock");
  s.virtualNow += by;
  s.changed.notify_all();
}

std::vector<TraceEntry> Bus::trace() const {
  std::lock_guard lock(impl_->state->mutex);
  return impl_->state->trace;
}

void Bus::clearTrace() {
  std::lock_guard lock(impl_->state->mutex);
  impl_->state->trace.clear();
}

void Bus::setTracing(bool on) {
  std::lock_guard lock(impl_->state->mutex);
  // Switching off stops new entries but keeps those already recorded.
  impl_->state->tracing = on;
}

// Built when the library loads. The transport's handles keep the bus state
// alive, so they may outlive it at exit.
namespace {
Bus theBus;
}

Bus& bus() { return theBus; }

// --- BusHost ------------------------------------------------------------------

class BusHost final : public HostBus {
 public:
  std::vector<std::shared_ptr<HostDevice>> attached() override {
    const std::shared_ptr<BusState> state = theBus.impl_->state;
    std::lock_guard lock(state->mutex);
    std::vector<std::shared_ptr<HostDevice>> out;
    for (const auto& device : state->devices) {
      // Applies a due unplug or replug first, so the list shows the bus as it is now.
      device->applyDue(state->nowLocked());
      if (!device->present_) continue;
      // The device's host handles share the bus state: its mutex outlives them.
      auto held = std::make_shared<std::pair<std::shared_ptr<BusState>, std::shared_ptr<SimDevice>>>(state, device);
      // The pointer refers to the device but shares ownership of the pair. This is needed because
      // SimDevice holds only a plain reference to BusState.
      out.emplace_back(held, device.get());
    }
    return out;
  }

  bool loadScenarioIfEmpty(std::string_view name) override {
    const char* stateFolder = std::getenv("KVUSB_SIM_STATE");
    // A bus that already has devices counts as success without a look at the name. An unset
    // variable gives an empty path, with which loadScenario keeps no state on disk.
    return theBus.size() != 0 || loadScenario(name, theBus, stateFolder ? stateFolder : "");
  }

  std::vector<std::string> scenarioNames() const override { return kvsim::scenarioNames(); }

  Clock::time_point now() const override { return theBus.now(); }
};

}  // namespace kvsim

kvsim::HostBus* kvsim_host_bus(void) {
  // Created on the first call and shared by all callers, who must not delete it. It has no data of
  // its own and works on theBus.
  static kvsim::BusHost host;
  return &host;
}
