// How long the interface functions and the engine's threads wait. Every wait
// of the two threads also ends when the engine stops.
#pragma once

#include <chrono>

namespace framegate::timeouts {

using std::chrono::milliseconds;

// How long a host call waits for the grab thread: a member of the running
// engine, so that a test can make the wait that must not end by itself
// longer than the test and the one that must end shorter.
struct HostWaits {
  // Until the grab thread has paused for a direct EEPROM exchange.
  milliseconds pauseForEepromWrite{201};
  milliseconds pauseForEepromRead{1001};
  // For a GPIO read's answer, per device the grab thread visits.
  milliseconds gpioReadPerDevice{2000};
  // For room in a device's full command queue, which the grab thread empties
  // before each frame query.
  milliseconds commandQueueRoom{2000};
  // CCDUSB_StopFrameGrab: each of its two settling waits (a minimum: a frame
  // cycle or a conversion under way is then waited for, kStopGrabThreadLimit).
  milliseconds stopGrabSettle{100};
};

// Before each EEPROM write, so that the camera has finished the previous one.
inline constexpr milliseconds kBeforeEepromWrite{10};

// EP2 transfers: each waits at most this long and moves at most this many bytes.
inline constexpr int kEp2TimeoutMs = 500;
inline constexpr int kEp2TransferSize = 0x200000;

// The grab thread's naps: faulted, no device active, a camera with nothing
// ready, after resetting a camera whose data is out of step, and around the
// re-enumeration of a lost camera.
inline constexpr milliseconds kFaultedNap{100};
inline constexpr milliseconds kNoActiveDeviceNap{20};
inline constexpr milliseconds kNothingReadyNap{1};
inline constexpr milliseconds kAfterResetNap{500};
inline constexpr milliseconds kAfterReconnectNap{200};

// CCDUSB_StartFrameGrab of a continuous grab lets the first frames come.
inline constexpr milliseconds kContinuousStartNap{20};
// CCDUSB_StopFrameGrab: the longest it waits, after each settling wait
// (HostWaits), for a thread still inside a frame cycle or a conversion.
inline constexpr milliseconds kStopGrabThreadLimit{1000};
// CCDUSB_GetCurrentFrame: tries, each a nap and one delivery pass.
inline constexpr int kCurrentFrameTries = 300;
inline constexpr milliseconds kCurrentFrameNap{10};

}  // namespace framegate::timeouts
