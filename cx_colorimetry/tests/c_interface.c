/* Compiled as C: the public header must serve C hosts as well. */
#include "cx_colorimetry.h"

int cx_c_host_equal_energy_xy(double *x, double *y) {
    double spectrum[CX_SPECTRUM_SAMPLES];
    for (int i = 0; i < CX_SPECTRUM_SAMPLES; ++i) {
        spectrum[i] = 1.0;
    }
    return CX_CIEChromaticityCoords(spectrum, CX_SYSTEM_CIE1931_XY, CX_OBSERVER_CIE1931_2DEG, x, y);
}

double cx_c_host_km(void) { return CX_KmaxLuminousEfficacy(); }
