// How long the interface functions wait for the engine's threads.
#pragma once

#include <chrono>

namespace framegate::timeouts {

using std::chrono::milliseconds;

// Until the grab thread has paused for a direct EEPROM exchange.
inline constexpr milliseconds kPauseForEepromWrite{201};
inline constexpr milliseconds kPauseForEepromRead{1001};
// Before each EEPROM write, so that the camera has finished the previous one.
inline constexpr milliseconds kBeforeEepromWrite{10};
// For a GPIO read's answer, per device the grab thread visits.
inline constexpr milliseconds kGpioReadPerDevice{2000};

}  // namespace framegate::timeouts
