#include "command_queue.h"

#include <algorithm>
#include <cstddef>

namespace framegate {

TUSBCommand toUsbCommand(const ep1::Command& command) {
  const auto bytes = command.bytes();
  TUSBCommand out;
  out.CommandID = bytes[0];
  out.Length = bytes[1];
  std::copy(bytes.begin() + 2, bytes.end(), out.Data.begin());
  return out;
}

std::span<const std::uint8_t> wireBytes(const TUSBCommand& command) {
  // Opcode, length and data lie next to each other: the record is the wire form.
  static_assert(offsetof(TUSBCommand, Length) == 1 && offsetof(TUSBCommand, Data) == 2);
  return {reinterpret_cast<const std::uint8_t*>(&command), std::size_t{command.Length} + 2u};
}

TCommandQueue::TCommandQueue() : TElement(kCommands) {
  for (QueuedCommand& command : CommandObject) ElementAvailablePut(&command);
}

void TCommandQueue::CommandSent(QueuedCommand* record) {
  ElementAvailablePut(record);
  // Taking the lock once makes the wake-up miss no setter between its check and its wait.
  { std::lock_guard guard(roomLock_); }
  roomFreed_.notify_all();
}

void TCommandQueue::close() {
  {
    std::lock_guard guard(roomLock_);
    closed_ = true;
  }
  roomFreed_.notify_all();
}

}  // namespace framegate
