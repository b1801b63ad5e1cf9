#include "kv_wavcal.h"

#include "kv_rounding.h"

#include <climits>
#include <cmath>

namespace kv {

double WavPolynomial(const double (&C)[4], double v) {
    double sum = 0;
    double power = 1;
    for (double c : C) {
        sum += c * power;
        power *= v;
    }
    return sum;
}

double WavelengthToPixelReal(const TWavCalibPara &WavCal, double Wavelength) {
    const double p = WavPolynomial(WavCal.B, Wavelength);
    return p < 0 ? 0 : p;
}

int WavelengthToPixel(const TWavCalibPara &WavCal, double Wavelength) {
    const double p = WavelengthToPixelReal(WavCal, Wavelength);
    if (std::isnan(p)) return 0;
    if (p >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(Round(p));
}

double PixelToWavelength(int Pixel, const TWavCalibPara &WavCal) {
    const double w = WavPolynomial(WavCal.A, Pixel);
    return w < 0 ? -1 : w;
}

} // namespace kv
