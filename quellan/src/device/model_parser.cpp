/*
 * Derives a device's type, sensor size, limits and slice count from its module text.
 * ParseDeviceType yields the number that the sensor, exposure and frame time lookups take, while
 * the other functions search the text directly. One text can contain several codes, so the order
 * of the tests decides the outcome. GetEngineExposure asks the engine's own classifier instead and
 * does not use that number.
 */
#include "model_parser.h"

#include <algorithm>
#include <charconv>

#include "camera_types.h"

namespace quellan {
namespace {

bool Contains(std::string_view Text, std::string_view Code) {
    return Text.find(Code) != std::string_view::npos;
}

bool IsSpectrometerFamily(std::string_view Text) {
    return Contains(Text, "LYN") || Contains(Text, "JUV") || Contains(Text, "QEM");
}

// Camera-model codes of the imaging family: the first match wins, with the
// variant deciding the type.
struct TImagingCode {
    std::string_view Code;
    int Plain;
    int WithYR;
    int WithYM;
};

} // namespace

bool IsSupportedModel(std::string_view Text) {
    return IsNamedFamily(Text) || Contains(Text, "P407");
}

bool IsNamedFamily(std::string_view Text) {
    return IsSpectrometerFamily(Text) || Contains(Text, "ZOP");
}

bool IsImagingModel(std::string_view Text) {
    return Contains(Text, "P407") || Contains(Text, "WUB");
}

int ParseDeviceType(std::string_view ModuleNo) {
    // The spectrometer families are settled first, so camera codes in such a name are not looked
    // at: "LYN-1024" gives 2, "LYN-947M" gives 0.
    if (IsSpectrometerFamily(ModuleNo)) return Contains(ModuleNo, "1024") ? 2 : 0;

    // Q407 overrides P407; the sensor codes below override both.
    constexpr TImagingCode Variants[] = {{"Q407", 25, 21, 29}, {"P407", 24, 20, 28}};
    int Type = NoDeviceType;
    for (const TImagingCode &Variant : Variants) {
        if (!Contains(ModuleNo, Variant.Code)) continue;
        // YR is tested before YM and wins when both occur; "P407YM" gives 28.
        Type = Contains(ModuleNo, "YR")   ? Variant.WithYR
               : Contains(ModuleNo, "YM") ? Variant.WithYM
                                          : Variant.Plain;
        break;
    }
    constexpr std::pair<std::string_view, int> Sensors[] = {
        {"Q905", 31}, {"P905", 30}, {"Q602", 23}, {"P602", 22}};
    // A match returns at once and discards the type found above: a text with both P407 and P602
    // gives 22, not 24.
    for (const auto &[Code, SensorType] : Sensors)
        if (Contains(ModuleNo, Code)) return SensorType;
    return Type;
}

SensorSize GetSensorSize(int DeviceType) {
    switch (DeviceType) {
    case 0: return {3648, 1};
    case 1:
    case 2: return {1024, 1};
    case 20:
    case 21:
    case 24:
    case 25: return {1392, 1040};
    case 22:
    case 23: return {1616, 1232};
    case 26:
    case 27: return {640, 480};
    case 28:
    case 29: return {1280, 960};
    case 30:
    case 31: return {2448, 2048};
    default: return {0, 0};
    }
}

TExposureLimits GetExposureLimits(int DeviceType) {
    constexpr std::int32_t Unlimited = 2147483647;
    if (DeviceType == 0) return {100, Unlimited, 100};
    if (DeviceType == 2) return {40, Unlimited, 10};
    if (DeviceType >= 20 && DeviceType <= 25) return {50, 200000000, 50};
    return {2000, Unlimited, 100};
}

TFrameTimeLimits GetFrameTimeLimits(int DeviceType) {
    return DeviceType == 2 ? TFrameTimeLimits{10, 10} : TFrameTimeLimits{100, 100};
}

std::int32_t GetPixelDepth(std::string_view Text) { return Contains(Text, "YM") ? 24 : 8; }

bool HasEepromCalibration(std::string_view Text) { return Text.ends_with('E'); }

std::int32_t GetSliceCount(std::string_view ModuleName) {
    if (IsSpectrometerFamily(ModuleName)) return 1;
    if (!Contains(ModuleName, "WUB")) return 0;
    const std::size_t Dash = ModuleName.rfind('-');
    if (Dash == std::string_view::npos) return 0;
    // In "WUB-AB012" the dash is at 3, so the digits start at 6 and "012" gives 12 slices. The min
    // keeps substr from throwing when the name ends sooner; the digits are then empty and the
    // count is 0.
    const std::string_view Digits = ModuleName.substr(std::min(Dash + 3, ModuleName.size()), 3);
    std::int32_t Count = 0;
    const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Count);
    // The End test rejects a partly numeric text such as "01X", where from_chars stops early
    // without an error.
    if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size()) return 0;
    return Count >= 1 && Count <= 32 ? Count : 0;
}

std::string ModuleNameOf(std::string_view ModuleNo) {
    return std::string(IsNamedFamily(ModuleNo) ? ModuleNo : UndefinedModuleName);
}

TEngineExposure GetEngineExposure(std::string_view ModuleNo) {
    framegate::ModuleNo Stored{};
    // Copies no more than Stored holds, so a longer module number is cut before the engine's rules
    // classify it.
    std::copy_n(ModuleNo.begin(), std::min(ModuleNo.size(), Stored.size()), Stored.begin());
    const int CameraType = framegate::classify(Stored).cameraType;
    return {framegate::traitsOf(CameraType).exposureStepUs, framegate::maxExposureUs(CameraType)};
}

} // namespace quellan
