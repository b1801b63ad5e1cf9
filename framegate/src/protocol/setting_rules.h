// The values the setting functions accept, per camera type. Anything else is
// refused with -3 rather than sent cut down to what fits on the wire.
#pragma once

#include <cstdint>

#include "ccdusb.h"

namespace framegate::rules {

inline constexpr std::int32_t kMaxFrameTimeUs = 655350;        // 16 bits of 10 us
inline constexpr std::int32_t kMaxBurstFrameTimeUs = 6553500;  // 16 bits of 100 us
inline constexpr std::int32_t kMaxBurstCount = 65535;

// At least one exposure step and at most 65535 of them.
bool exposureAccepted(int cameraType, std::int32_t exposureUs);
bool frameTimeAccepted(std::int32_t frameTimeUs);
bool burstFrameTimeAccepted(std::int32_t frameTimeUs);
bool burstCountAccepted(std::int32_t count);
// Each gain a byte, and green within the camera's range.
bool gainsAccepted(int cameraType, std::int32_t red, std::int32_t green, std::int32_t blue);
// 8 stays 8 and any other request means 16; a camera that knows only 16 bits gets 16.
std::uint8_t bitModeFor(int cameraType, std::int32_t bits);
// A whole settings record, checked as the single setters check its fields
// (gains only where the camera is sent them).
bool frameSettingAccepted(int cameraType, const TFrameSetting& setting);

}  // namespace framegate::rules
