// The two cubics of a wavelength calibration. None of these looks at
// Valid: callers check it first.
#pragma once

#include "kv_records.h"

namespace kv {

// C[0] + C[1] v + C[2] v^2 + C[3] v^3, summed from the constant term up,
// without any clamping.
double WavPolynomial(const double (&C)[4], double v);

// Pixel position of a wavelength (B cubic); 0 when the value is negative.
double WavelengthToPixelReal(const TWavCalibPara &WavCal, double Wavelength);

// The same position rounded to the nearest pixel, halves to even. A position
// that is not a number gives 0 and one beyond the int range gives INT_MAX,
// so callers see it as out of range.
int WavelengthToPixel(const TWavCalibPara &WavCal, double Wavelength);

// Wavelength of a pixel (A cubic); -1 when the value is negative.
double PixelToWavelength(int Pixel, const TWavCalibPara &WavCal);

} // namespace kv
