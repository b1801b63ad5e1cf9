/*
 * Answers whether a requested setting may go to a camera by comparing it with fixed limits or with
 * the limits traitsOf gives for the camera type. The checks keep no state, and a whole record
 * passes only if its parts pass the same single checks.
 */
#include "setting_rules.h"

#include "camera_types.h"

namespace framegate::rules {
namespace {

bool isByte(std::int32_t value) { return value >= 0 && value <= 255; }

}  // namespace

bool exposureAccepted(int cameraType, std::int32_t exposureUs) {
  // The comparison is in microseconds, so a value between two exposure steps passes as well.
  return exposureUs >= traitsOf(cameraType).exposureStepUs && exposureUs <= maxExposureUs(cameraType);
}

bool frameTimeAccepted(std::int32_t frameTimeUs) { return frameTimeUs >= 0 && frameTimeUs <= kMaxFrameTimeUs; }

bool burstFrameTimeAccepted(std::int32_t frameTimeUs) {
  return frameTimeUs >= 0 && frameTimeUs <= kMaxBurstFrameTimeUs;
}

bool burstCountAccepted(std::int32_t count) { return count >= 0 && count <= kMaxBurstCount; }

bool gainsAccepted(int cameraType, std::int32_t red, std::int32_t green, std::int32_t blue) {
  const CameraTraits& traits = traitsOf(cameraType);
  // Green is held to the camera's own range, not to a byte.
  return isByte(red) && isByte(blue) && green >= traits.greenLowest && green <= traits.greenHighest;
}

std::uint8_t bitModeFor(int cameraType, std::int32_t bits) {
  return bits == 8 && !traitsOf(cameraType).onlySixteenBit ? 8 : 16;
}

bool frameSettingAccepted(int cameraType, const TFrameSetting& setting) {
  const bool gainsSent = traitsOf(cameraType).gains == Support::Sent;
  return exposureAccepted(cameraType, setting.ExposureTime) && frameTimeAccepted(setting.FrameTime) &&
         (!gainsSent || gainsAccepted(cameraType, setting.RedGain, setting.GreenGain, setting.BlueGain));
}

}  // namespace framegate::rules
