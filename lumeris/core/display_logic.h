// What the display frame shows, as plain functions of the spectrometer's
// arrays and the settings: view names and chart titles, the points of a
// spectrum per pixel mode, the values the timed pixel modes append, the
// places of the two colour lines and the texts of the status panes. The
// display frame draws what these compute.
#pragma once

#include "app_records.h"
#include "kv_dataops.h"
#include "kv_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

// The view's name in chart titles.
std::string_view ViewTitleName(int Kind);

// Pixel modes P4..P7 append one point per refresh instead of drawing spectra.
inline bool IsTimedPixelMode(std::uint8_t Mode) { return Mode >= 4 && Mode <= 7; }

// "P0".."P6"; P7 names its two wavelengths and the operation, e.g.
// "P7:[550] / [650]".
std::string PixelModeText(const TPixelModeSetting &P);
std::string MainChartTitle(const std::string &ChartTitle, int Kind, const TPixelModeSetting &P);
std::string BtmChartTitle(const std::string &ChartTitle);

// The message that refuses view item Item, or nothing when it may be shown.
std::optional<std::string_view> ViewRefusal(int Item, bool RefValid, bool DarkValid);

// The array a view shows: series Series's array of that kind, or the dark
// or reference spectrum; empty for an unknown kind.
std::span<const double> ViewValues(const TSpectrometer &S, int Kind, int Series);

// Points of a chart series, kept between refreshes so that a refresh
// allocates nothing.
struct ChartPoints {
    std::vector<double> X;
    std::vector<double> Y;
    std::vector<kv::TRealPoint> Binned;
};

// The points of a spectrum in pixel modes P0..P3: every pixel (P0), every
// Interval-th pixel (P1), block means (P2), or every Interval-th pixel of
// StartPixel..EndPixel (P3, cut to the sensor; nothing when less than two
// of its pixels are on the sensor). x is the pixel index, or
// with WavelengthX the wavelength of that pixel. An Interval below 1 fails
// as the binning helpers do.
void SpectrumPoints(std::span<const double> Values, const TPixelModeSetting &P, bool WavelengthX,
                    std::span<const double> Wavelengths, ChartPoints &Out);

// How many series a timed pixel mode appends to: 6 in P4 and P5, else 1.
int TimedSeriesCount(std::uint8_t Mode);

// The values a timed pixel mode appends, one per series: the six pixels (P4,
// P5), the mean of StartPixel..EndPixel (P6), or value[PixelA] op
// value[PixelB] (P7). A pixel or range beyond the sensor, and a result
// that is not finite, gives NaN: a gap in the line.
std::array<double, 6> TimedPixelValues(std::span<const double> Values, const TPixelModeSetting &P);

// Where the colour lines go: at WavelengthA and WavelengthB when they lie
// strictly inside the wavelength span, else at 30 % and 60 % of it.
std::array<double, 2> ColorLinePositions(std::span<const double> Wavelengths, double WavelengthA, double WavelengthB);

// ---- The main chart's cursor.

// PaneCursor's text for the cursor at X, Y: in P0..P3 "Pixel: p   Wavelength:
// w   Intensity: y", in P4..P7 "   Intensity: y". With XUnit 1 X is a
// wavelength and the pixel follows from it, otherwise X is rounded to the
// pixel whose wavelength is shown. Reals in the general form with six
// significant digits and at least three exponent digits, with the user's
// decimal separator.
std::string CursorPaneText(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X, double Y);
// The same where the pane has less room: "146 px, 546.5 nm, I: 0.5", in
// P4..P7 "I: 0.5".
std::string CursorPaneCompactText(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X,
                                  double Y);
// The annotation's "x,y": with XUnit 1 both with six significant digits,
// otherwise x with up to fifteen.
std::string CursorAnnotationText(std::uint8_t XUnit, double X, double Y);
// What assistive tools read of the cursor, the value in Unit when there is
// one: "Pixel: 146, Wavelength: 546.5 nm, Intensity: 0.5 Rel", in P4..P7
// "Intensity: 0.5 Rel"; the numbers as PaneCursor shows them.
std::string CursorReadoutText(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X, double Y,
                              std::string_view Unit);

// ---- Status pane texts.

// General form with up to 15 significant digits above 1, otherwise the
// "0.0#E+00" pattern; both with the user's decimal separator.
std::string IrradiancePaneText(double Value);
// The same in fewer characters where the pane has less room: from 1E+05
// on "0.00#E+00" (Decimals after the point), above 1 six significant digits;
// as above otherwise.
std::string IrradiancePaneCompactText(double Value, int Decimals = 3);
// "Over", "Normal", or nothing for any other flag value.
std::optional<std::string_view> SaturationPaneText(std::int32_t OverSaturated);

} // namespace lumeris
