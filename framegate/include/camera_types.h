// Camera types and timing classes, and the classification of a camera from its
// module number: the engine's camera catalogue, which the spectrometer library
// reads too (exposure steps and limits).
#pragma once

#include <array>
#include <cstdint>

namespace framegate {

// The module number as the camera stores it: 14 characters, blank- or NUL-padded,
// not necessarily NUL-terminated.
using ModuleNo = std::array<char, 14>;

// Frame geometry and the engine sizes that follow from it.
struct TimingClass {
  int rows;
  int pixelsPerRow;
  int deliveryTimerMs;
  int queueElements;
  int grabBufferWords;  // 16-bit words, to which the grab thread adds 16
};

inline constexpr std::array<TimingClass, 5> kTimingClasses{{
    {1, 1024, 5, 4192, 10731520},
    {1, 1024, 10, 2048, 2621440},
    {1, 2048, 10, 1024, 2359296},
    {1, 3648, 30, 64, 491520},
    {1, 8100, 30, 64, 1081344},
}};

// Type 0 is a camera that no rule recognises; it keeps timing class 3.
inline constexpr int kCameraTypeCount = 7;
inline constexpr std::array<int, kCameraTypeCount> kTimingClassOfType{3, 3, 2, 4, 0, 0, 0};
inline constexpr int kUnclassifiedTimingClass = 3;

// What each camera type accepts from the setting functions. A setting the type
// cannot take is refused (-2), taken but not sent (recorded only), or sent.
enum class Support { Refused, RecordedOnly, Sent };

struct CameraTraits {
  int exposureStepUs;  // the unit of the exposure the camera is sent and reports
  Support gains;
  int greenLowest;  // the green gain range, where the camera limits it
  int greenHighest;
  Support bitMode;
  bool onlySixteenBit;      // 16 bits whatever is asked
  bool frameTime;           // 0x3A
  bool softTrigger;         // 0x3B
  bool burstFrameTime;      // 0x3D
  bool wideFrameCount;      // ready counts and frame requests are 16 bits
  bool obDarkCompensation;  // the optical-black dark compensation applies
  std::uint8_t initialGain;
};

inline constexpr std::array<CameraTraits, kCameraTypeCount> kCameraTraits{{
    // step, gains, green range, bit mode, only 16, frame time, soft trigger,
    // burst frame time, wide count, OB compensation, initial gain
    {100, Support::RecordedOnly, 0, 255, Support::RecordedOnly, false, false, true, true, false, false, 1},
    {100, Support::Refused, 0, 255, Support::Refused, false, false, true, true, false, false, 1},
    {100, Support::Refused, 0, 255, Support::Refused, false, false, false, false, false, false, 1},
    {100, Support::Sent, 0, 255, Support::Sent, false, false, true, true, false, false, 1},
    {10, Support::Sent, 1, 4, Support::Sent, false, false, true, false, false, true, 1},
    {10, Support::Sent, 6, 42, Support::Sent, false, true, true, false, true, false, 6},
    {10, Support::Sent, 0, 63, Support::Sent, true, false, true, false, false, false, 14},
}};

// type must be 0..6.
inline const CameraTraits& traitsOf(int type) { return kCameraTraits[static_cast<std::size_t>(type)]; }

// The largest exposure a camera of this type accepts: a 16-bit count of its steps.
inline constexpr std::int32_t maxExposureUs(int type) {
  return kCameraTraits[static_cast<std::size_t>(type)].exposureStepUs * 65535;
}

struct Classification {
  int cameraType = 0;
  int timingClass = kUnclassifiedTimingClass;

  friend bool operator==(const Classification&, const Classification&) = default;
};

// The camera type and timing class that a module number names.
Classification classify(const ModuleNo& moduleNo);

// True for a type-1 camera whose module number ends in 'E' (blanks and NULs
// after it do not count): its lowest writable EEPROM address is raised.
bool hasEepromFlag(int cameraType, const ModuleNo& moduleNo);

}  // namespace framegate
