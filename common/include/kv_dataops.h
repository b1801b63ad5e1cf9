// Small numeric routines applied to spectra. They keep no state and run on
// the caller's thread. Spectra are indexed from 0 (pixel index).
#pragma once

#include "kv_records.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// A binned point: X is the pixel index where its block starts.
struct TRealPoint {
    double X = 0;
    double Y = 0;
};

// The colour grid: element k holds the value at 360 + k nm, up to 830 nm.
inline constexpr int ColorGridFirstWavelength = 360;
inline constexpr std::size_t ColorGridSize = 471;
inline constexpr int ColorGridLastWavelength =
    ColorGridFirstWavelength + static_cast<int>(ColorGridSize) - 1;
using TColorGrid = std::array<double, ColorGridSize>;

// Swap a and b when a > b.
void OrderRealPair(double &a, double &b);
void OrderIntPair(int &a, int &b);

// 1 for n <= 0, otherwise x multiplied by itself n - 1 times.
double PowerN(int n, double x);

// The line through (x1, y1), (x2, y2) at x. False, with y untouched, when
// x1 = x2 or x = x1.
bool LinearInterpolate(double x1, double y1, double x2, double y2, double x, double &y);

// Blocks of Interval values over Data[0..Count-1]: one point per block start
// i = 0, Interval, 2 Interval, ...; Y is Data[i], or with Average the mean of
// the block (a short last block is divided by its own length). Points is
// replaced. Interval < 1 fails with AssertionError; Count outside
// 0..Data.size() throws std::out_of_range.
void BinData(int Count, std::span<const double> Data, int Interval, std::vector<TRealPoint> &Points,
             bool Average);

// The same over Data[StartIndex..EndIndex]. AssertionError when StartIndex
// >= EndIndex or Interval <= 0; std::out_of_range when the range leaves Data.
void BinDataRange(std::span<const double> Data, int Interval, int StartIndex, int EndIndex,
                  std::vector<TRealPoint> &Points, bool Average);

// Sorts Data[Lo..Hi] ascending in place (quicksort with the middle element
// as pivot). Nothing happens when Hi <= Lo; otherwise std::out_of_range when
// Lo..Hi leaves Data.
void QuickSortReals(std::span<double> Data, int Lo, int Hi);

// Whole-number pixel index of the centre of the peak near StartIndex:
// climbs to the top, fits each flank (pixel as a function of value) and
// averages the two half-height crossings; the top itself when a flank has
// no crossing. High is the last index searched. FitError propagates;
// std::out_of_range when StartIndex, High or a flank fit leave Data.
double FindPeakCenter(int StartIndex, std::span<const double> Data, int High);

// True when any value is above 0.
bool HasPositiveValue(const TColorGrid &Grid);

// Data (PixelCount pixels) on the colour grid: the value at n nm is the mean
// over n-0.5..n+0.5 nm of the spectrum interpolated linearly between
// neighbouring pixels, so that it holds the energy of its own nanometre
// (the band's ends are mapped to pixel positions by the calibration's B
// cubic, unclamped). Where the sensor covers only part of a band, the mean
// is over that part; a band the sensor does not cover gets 0. A value that
// is not finite in a pixel that a band reaches makes that band's value not
// finite. Grid is left untouched when the calibration is not valid.
// std::out_of_range when PixelCount is negative or exceeds Data.
void ResampleSpectrum(std::span<const double> Data, int PixelCount, const TWavCalibPara &WavCal,
                      TColorGrid &Grid);

// Peak wavelength, FWHM, centre and centroid of Values over From..To, each
// rounded with RoundTo(.., Digits). The width and centre are those of the
// peak itself: its half-height edges are looked for outward from it, up to
// the ends of the range. Returns 1, or -1 when a step fails
// (From > To, an index outside either array, a value that is not finite,
// a zero sum of values, Digits beyond RoundToDigitsLimit); outputs written before the
// failing step keep their values, later ones are untouched, and nothing is
// rounded.
int CalcPeakParameters(std::span<const double> Values, std::span<const double> Wavelengths,
                       int From, int To, double &PeakWavelength, double &FWHM, double &Centre,
                       double &Centroid, int Digits);

// The data-gain transform pair: the identity for every gain code.
constexpr double ConvertDataGain(std::uint8_t /*Gain*/, double Value) { return Value; }
constexpr double RevertDataGain(std::uint8_t /*Gain*/, double Value) { return Value; }

} // namespace kv
