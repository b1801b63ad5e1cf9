// Spectra on the library's 360-830 nm grid for the tests, computed here
// independently of the library's own tables where possible.
#pragma once

#include <array>

#include "cx_colorimetry.h"

namespace cxtest {

using Spectrum = std::array<double, CX_SPECTRUM_SAMPLES>;

// Every value equal.
Spectrum flat(double value);

// Planck's law with c2 = 1.4388e-2 m·K (relative).
Spectrum planckian(double kelvin);

// A single line: 1 at one wavelength, 0 elsewhere.
Spectrum line(int nm);

// CIE illuminant F1..F12, interpolated linearly from its 5 nm table to 1 nm,
// 0 outside 380-780 nm where the CIE defines none.
Spectrum fluorescent(int number);

// A CIE table of one column at 1 nm (wavelength,value lines from 300 nm or
// earlier), read from the project's data folder.
Spectrum fromCieCsv(const char *fileName);

} // namespace cxtest
