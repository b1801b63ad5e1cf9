// The ranges of the smoothing parameters that the settings editors allow,
// and the mending of a stored setting that lies outside them.
#pragma once

#include "app_records.h"

namespace lumeris {

// Box-car and Savitzky-Golay windows: odd, 3..15 points.
inline constexpr int MinSmoothWindow = 3;
inline constexpr int MaxSmoothWindow = 15;
// Savitzky-Golay degree: 2..min(points - 1, 5).
inline constexpr int MinSGDegree = 2;
inline constexpr int MaxSGDegree = 5;
// FFT level: 1..99 %.
inline constexpr int MinFFTLevel = 1;
inline constexpr int MaxFFTLevel = 99;
// Method: 0 box car, 1 Savitzky-Golay, 2 FFT.
inline constexpr int SmoothMethodCount = 3;

// The highest degree a window of Points points allows.
constexpr int SGDegreeLimit(int Points) { return Points - 1 < MaxSGDegree ? Points - 1 : MaxSGDegree; }

// The nearest allowed window: an even size becomes the next odd one (the
// window the smoothers use for it), then it is clamped to 3..15.
constexpr int AllowedWindow(int Size) {
    const int odd = Size % 2 == 0 ? Size + 1 : Size;
    return odd < MinSmoothWindow ? MinSmoothWindow : odd > MaxSmoothWindow ? MaxSmoothWindow : odd;
}

// Brings every field into its range: an unknown method becomes box car, the
// windows and the level are clamped, and the degree is clamped to what the
// (mended) window allows.
void MendSmoothSetting(TSmoothSetting &S);

} // namespace lumeris
