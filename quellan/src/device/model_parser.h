// What a spectrometer is, decided from its module number: the model codes
// are case-sensitive substrings of it (families LYN, JUV, QEM, ZOP and WUB,
// camera models P407 ... Q905, variants YR and YM, and "1024").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calibration.h"

namespace quellan {

// The sensor type code of a model that no rule names.
inline constexpr int NoDeviceType = 32;

// The module name of a device that is not a named family.
inline constexpr std::string_view UndefinedModuleName = "ModuleNo_NotDef";

// LYN, JUV, QEM, ZOP or P407.
bool IsSupportedModel(std::string_view Text);
// LYN, JUV, QEM or ZOP.
bool IsNamedFamily(std::string_view Text);
// P407 or WUB.
bool IsImagingModel(std::string_view Text);

// 0 the 3648-pixel spectrometers, 2 the 1024-pixel ones, 20..31 the imaging
// models, NoDeviceType for anything else.
int ParseDeviceType(std::string_view ModuleNo);

SensorSize GetSensorSize(int DeviceType);

// Microseconds.
struct TExposureLimits {
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Step = 0;
};
TExposureLimits GetExposureLimits(int DeviceType);

struct TFrameTimeLimits {
    std::int32_t Min = 0;
    std::int32_t Step = 0;
};
TFrameTimeLimits GetFrameTimeLimits(int DeviceType);

// 24 with YM, else 8.
std::int32_t GetPixelDepth(std::string_view Text);
// True when the text ends with "E": the calibration lives in the device.
bool HasEepromCalibration(std::string_view Text);
// 1 for the spectrometer families; for a WUB name the three digits that
// start at the third character after its last "-", when they give 1..32;
// else 0.
std::int32_t GetSliceCount(std::string_view ModuleName);

// The module number itself for a named family, else UndefinedModuleName
// (the engine cannot report an imaging model's name).
std::string ModuleNameOf(std::string_view ModuleNo);

// How the camera engine treats exposures on this device. It classifies the
// camera by its own rules, which may disagree with the model above (a
// "LYN-947M" is a 10 us camera to the engine), and sends the exposure as a
// 16-bit count of steps.
struct TEngineExposure {
    std::int32_t Step = 0; // us per unit of a frame's exposure field
    std::int32_t Max = 0;  // the largest exposure it accepts, us
};
TEngineExposure GetEngineExposure(std::string_view ModuleNo);

} // namespace quellan
