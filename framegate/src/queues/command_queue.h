// The per-device queue of setting commands, from the interface functions (any
// host thread) to the grab thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

#include "element_pool.h"
#include "ep1_commands.h"

namespace framegate {

// One EP1 command as it waits in a queue; on the wire it is its first
// Length + 2 bytes.
struct TUSBCommand {
  std::uint8_t CommandID = 0;  // the opcode
  std::uint8_t Length = 0;     // data bytes that follow
  std::array<std::uint8_t, 62> Data{};
};
static_assert(sizeof(TUSBCommand) == 64);

// A queued command and, for a GPIO read, the ticket its answer is published
// under (0 for every other command). The ticket never goes on the wire.
struct QueuedCommand {
  TUSBCommand command;
  std::uint32_t gpioTicket = 0;
};

TUSBCommand toUsbCommand(const ep1::Command& command);
std::span<const std::uint8_t> wireBytes(const TUSBCommand& command);

class TCommandQueue : public TElement<QueuedCommand> {
 public:
  static constexpr std::size_t kCommands = 16;

  TCommandQueue();

  // Host: ElementsUsedPut, waiting up to `timeout` for the grab thread to free
  // room; false, changing nothing, when none came in time or the queue closed.
  template <class Fill>
  bool ElementsUsedPutWithin(std::size_t n, std::chrono::milliseconds timeout, Fill fill) {
    std::unique_lock lock(roomLock_);
    bool put = false;
    roomFreed_.wait_for(lock, timeout, [&] {
      put = ElementsUsedPut(n, fill);
      return put || closed_;
    });
    return put;
  }
  // Grab thread: a sent command's record is free again.
  void CommandSent(QueuedCommand* record);
  // No more room will come (device fault or engine stop): no setter waits any more.
  void close();

 private:
  std::array<QueuedCommand, kCommands> CommandObject;
  std::mutex roomLock_;  // orders a waiting setter's check against the wake-up
  std::condition_variable roomFreed_;
  bool closed_ = false;  // guarded by roomLock_
};

}  // namespace framegate
