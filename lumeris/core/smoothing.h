// Smoothing of one spectrum: a box-car moving average, a Savitzky-Golay
// smoother and an FFT low-pass filter. The routines keep no state and touch
// only the arrays they are given.
//
// References:
// - A. Savitzky, M. J. E. Golay, "Smoothing and Differentiation of Data by
//   Simplified Least Squares Procedures", Anal. Chem. 36 (1964) 1627-1639,
//   with the corrections of J. Steinier, Y. Termonia, J. Deltour, Anal. Chem.
//   44 (1972) 1906-1909.
// - The real FFT and its inverse are ALGLIB's (fftr1d, fftr1dinv).
#pragma once

#include "kv_datatypes.h"

#include <span>

namespace lumeris {

// Moving mean over a window of 2h + 1 points, h = Box div 2, for Data[0..Last].
// Every output is the mean of the unsmoothed input around it; the first h
// and the last h values keep their input values. Data shorter than the
// window (Last - 2h < 0) is left as it is. Box 1 changes nothing, an even Box
// acts as the next odd size. std::invalid_argument when Box < 1,
// std::out_of_range when Last is beyond Data (Last -1 is an empty range).
void BoxCarSmooth(std::span<double> Data, int Last, int Box);

// Savitzky-Golay smoothing of Data[0..Last] over a window of 2h + 1 points,
// h = Points div 2: each output is the value at the window's centre of the
// least-squares polynomial of degree Degree through the unsmoothed input of
// its window. The first h and the last h values keep their input values;
// data shorter than the window is left as it is. The weights come from one
// least-squares fit per window position (kv::FitPolynomial), so a degree the
// window cannot carry (Degree >= 2h + 1) raises kv::FitError ("Can Not
// Process Fitting") before any value changes; a Degree outside 0..19 and
// Points < 1 raise std::invalid_argument. std::out_of_range as above.
void SavitzkyGolaySmooth(std::span<double> Data, int Last, int Points, int Degree);

// Low-pass filter: of the N div 2 + 1 frequencies of the real spectrum of
// the N values, the top (N div 2 + 1) * Level div 100 are cleared, then the
// inverse transform fills Result with N values. A level that clears nothing
// (Level 0) returns the input as it is, Level 100 all zeros, and every level between
// removes more of the top band. Empty Data leaves Result as it was.
// Level > 100 raises kv::AssertionError "Error in Parameter FFTLevel, value
// too big" with Result untouched; a negative Level clears nothing.
// A failure inside the transform raises std::runtime_error.
void FFTSmooth(std::span<const double> Data, int Level, kv::T1DRealArray &Result);

} // namespace lumeris
