// Camera types and timing classes, and the classification of a camera from its
// module number.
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
