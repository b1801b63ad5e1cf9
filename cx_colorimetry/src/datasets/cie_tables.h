// The CIE tables the library computes with, generated at build time from the
// CSV files in data/ (see data/SOURCES.md for their origin and licence).
// Row i of a table holds the values at its first wavelength + i * step.
#pragma once

namespace cx::data {

// CIE 1931 2° standard observer x̄, ȳ, z̄ (CIE 018:2019 Table 6), 360-830 nm, 1 nm.
extern const double kCmf1931_2deg[471][3];

// CIE 1964 10° standard observer x̄10, ȳ10, z̄10, 360-830 nm, 1 nm.
extern const double kCmf1964_10deg[471][3];

// CIE 1924 photopic luminous efficiency V(λ), 360-830 nm, 1 nm.
extern const double kPhotopicVLambda1924[471][1];

// CIE standard illuminant A, relative spectral power, 360-830 nm, 1 nm.
extern const double kIlluminantA[471][1];

// CIE standard illuminant D65, relative spectral power, 360-830 nm, 1 nm.
extern const double kIlluminantD65[471][1];

// Components S0, S1, S2 of CIE daylight (CIE 15), 360-830 nm, 5 nm.
extern const double kDaylightComponents[95][3];

// CIE 13.3 test-colour samples TCS01-TCS14, spectral radiance factors,
// 380-780 nm, 5 nm: the range and interval of the CIE 13.3 computation.
extern const double kTestColourSamplesCie13_3[81][14];

} // namespace cx::data
