/*
 * Moves axis ranges and colour themes between a dialog's working values and the stored chart
 * setting. The axis functions read and order a manual range first and write to the setting only
 * afterwards, so a text that is no number leaves the setting as it was. Themes are stored both as
 * a number and as a pointer to the set in use.
 */
#include "chart_setting_rules.h"

#include "kv_real_text.h"

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace lumeris {

namespace {

double RealOf(const std::string &Text) {
    if (const auto v = ParseAxisReal(Text)) return *v;
    throw std::invalid_argument("'" + Text + "' is not a valid floating point value");
}

// Both edits read before either is stored; the texts swap when the minimum
// is above the maximum, so that the edits show what is stored.
std::pair<double, double> OrderedRange(TAxisChoice &C) {
    // Equal values stay as they are. With "5" and "2" the edits become "2" and "5", and {2, 5} is
    // returned.
    double min = RealOf(C.Min), max = RealOf(C.Max);
    if (min > max) {
        std::swap(C.Min, C.Max);
        std::swap(min, max);
    }
    return {min, max};
}

} // namespace

std::optional<double> ParseAxisReal(std::string_view Text) {
    const auto v = kv::ParseReal(Text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::string AxisRealText(double Value) { return kv::FormatGeneral15(Value); }

bool ApplyXAxis(TAxisChoice &C, TChartSetting &S) {
    // Stays empty in automatic mode, which is what keeps the stored range. OrderedRange may throw,
    // so it has to run before the first write to S.
    std::optional<std::pair<double, double>> range;
    if (C.Mode == 1 && C.Unit == 1) range = OrderedRange(C);
    if (C.Mode == 1 && C.Unit == 0) {
        if (C.PixelMax < C.PixelMin) std::swap(C.PixelMin, C.PixelMax);
        range = {static_cast<double>(C.PixelMin), static_cast<double>(C.PixelMax)};
    }
    // Compared before the next line overwrites the stored unit; after it the answer would be false
    // in every case.
    const bool unitChanged = S.XUnit != C.Unit;
    S.XUnit = C.Unit;
    S.XAxisMode = C.Mode;
    if (range) std::tie(S.XMin, S.XMax) = *range;
    return unitChanged;
}

void ApplyYAxis(TAxisChoice &C, TChartSetting &S) {
    std::optional<std::pair<double, double>> range;
    if (C.Mode == 1) range = OrderedRange(C);
    S.YAxisMode = C.Mode;
    if (range) std::tie(S.YMin, S.YMax) = *range;
}

void FitUnitToOffer(bool WavelengthOffered, TChartSetting &S) {
    // A setting already in pixels keeps its mode, a manual one included.
    if (WavelengthOffered || S.XUnit != 1) return;
    S.XUnit = 0;
    S.XAxisMode = 0;
}

int ThemeOf(std::uint8_t ColorSetNo) {
    if (ColorSetNo == 2) return ThemeTwilight;
    if (ColorSetNo == 3) return ThemeCustom;
    return ThemeDefault;
}

TChartColorSet ThemeColors(int Theme, const TChartColorSet &Custom) {
    if (Theme == ThemeTwilight) return TwilightColorSet;
    if (Theme == ThemeCustom) return Custom;
    return DefaultColorSet;
}

void ApplyTheme(int Theme, const TChartColorSet &Working, TChartSetting &S, TChartColorSet &Custom) {
    switch (Theme) {
    case ThemeTwilight:
        S.ColorSetNo = 2;
        S.ColorSet = &TwilightColorSet;
        break;
    case ThemeCustom:
        // The setting will point at Custom itself, not at Working, so the colours are copied there
        // first. Custom must live as long as S.ColorSet is used.
        Custom = Working;
        S.ColorSetNo = 3;
        S.ColorSet = &Custom;
        break;
    default:
        S.ColorSetNo = 1;
        S.ColorSet = &DefaultColorSet;
        break;
    }
}

TColor &ColorElement(TChartColorSet &Colors, int Element) {
    // The position in this list is the element's number, so it must keep the order of the dialog's
    // list. An Element outside 0..6 makes at() throw std::out_of_range; a negative one becomes a
    // huge index and ends the same way.
    static constexpr std::array<TColor TChartColorSet::*, ColorElementCount> Members{
        &TChartColorSet::BackGround, &TChartColorSet::ForeGround, &TChartColorSet::Title,   &TChartColorSet::Axis,
        &TChartColorSet::AxisTitle,  &TChartColorSet::AxisGrid,   &TChartColorSet::AxisTick};
    return Colors.*Members.at(static_cast<std::size_t>(Element));
}

} // namespace lumeris
