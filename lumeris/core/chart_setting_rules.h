// What the chart settings dialog stores, without widgets: an axis range as
// the user typed it, checked whole before anything is stored, with minimum
// and maximum put in order; the colour themes and their seven elements.
#pragma once

#include "app_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeris {

// A real edit's text as a finite number, or nothing ("abc", "", "1e999",
// "nan" hold none).
std::optional<double> ParseAxisReal(std::string_view Text);
// A stored real as such an edit shows it.
std::string AxisRealText(double Value);

// One axis as the dialog's controls hold it. Minimum and maximum are the
// texts of the real edits; for the x axis in pixels the whole-number edits
// are PixelMin and PixelMax.
struct TAxisChoice {
    std::uint8_t Unit = 0; // x only: 0 pixel, 1 wavelength
    std::uint8_t Mode = 0; // 0 automatic, 1 manual
    std::int32_t PixelMin = 0, PixelMax = 0;
    std::string Min = "0", Max = "0";
};

// "Apply" of the x axis: unit and mode, and with the manual mode the range
// of the unit's edits, swapped in Choice when the minimum is above the
// maximum. With the automatic mode the stored range stays. Returns whether
// the unit changed. A real edit that holds no number throws
// std::invalid_argument and stores nothing.
bool ApplyXAxis(TAxisChoice &Choice, TChartSetting &Setting);
// "Apply" of the y axis: the same with the mode and the real edits.
void ApplyYAxis(TAxisChoice &Choice, TChartSetting &Setting);

// Without the wavelength unit on offer (no calibration, or pixel modes
// P4..P7), a stored wavelength unit goes back to pixels with an automatic
// range.
void FitUnitToOffer(bool WavelengthOffered, TChartSetting &Setting);

// The theme list: 0 "Default", 1 "Twilight", 2 "Custom".
inline constexpr int ThemeDefault = 0, ThemeTwilight = 1, ThemeCustom = 2;
int ThemeOf(std::uint8_t ColorSetNo);
// The colours a theme shows: a built-in set or the chart's own.
TChartColorSet ThemeColors(int Theme, const TChartColorSet &Custom);
// "Apply" of the colours: a built-in set, or Working as the chart's own set.
void ApplyTheme(int Theme, const TChartColorSet &Working, TChartSetting &Setting, TChartColorSet &Custom);

// The seven elements in the order of the element list: "BackGround",
// "ForeGround", "Title", "Axis", "Axis Text", "Axis Grid", "Axis Tick".
inline constexpr int ColorElementCount = 7;
TColor &ColorElement(TChartColorSet &Colors, int Element);

} // namespace lumeris
