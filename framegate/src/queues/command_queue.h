// The per-device queue of setting commands, from the interface functions (any
// host thread) to the grab thread.
#pragma once

#include <array>
#include <cstdint>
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

 private:
  std::array<QueuedCommand, kCommands> CommandObject;
};

}  // namespace framegate
