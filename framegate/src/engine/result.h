// The engine's results, named once. Inside the engine they stay this type;
// the C interface turns them into its numbers (ccdusb.h).
#pragma once

#include <cstdint>

namespace framegate {

enum class Result : std::int32_t {
  Success = 1,
  // An invalid device number, a nil pointer, or a needed state missing.
  Invalid = -1,
  // What a function whose work needs the running engine answers while it is stopped.
  EngineNotRunning = Invalid,
  // Not possible for this camera type or in this engine state, or a transfer
  // failed or timed out.
  NotPossible = -2,
  OutOfRange = -3,
  // The camera did not answer an EEPROM exchange, or reported failure.
  BadEepromReply = -4,
};

}  // namespace framegate
