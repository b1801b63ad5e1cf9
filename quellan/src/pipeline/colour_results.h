// Colour results of a host's spectrum, through the colorimetry library: the
// spectrum is mapped onto 360..830 nm with the slice's wavelength
// calibration, and the library's answers are rounded as hosts receive them
// (to nearest, halves to even).
//
// Every function throws ColourError when there is no answer: no wavelength
// calibration, a spectrum of the wrong length, or a value the library cannot
// compute (an all-zero or non-finite spectrum on the grid, a chromaticity
// too far from the Planckian locus for a CCT) or that does not fit an int32.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "kv_dataops.h"
#include "kv_records.h"

namespace quellan {

class ColourError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Spectrum (one value per pixel, WavCal's pixels) on the colour grid.
kv::TColorGrid ColourGrid(std::span<const double> Spectrum, const TWavCalibPara &WavCal);

struct TChromaticity {
    double First = 0;
    double Second = 0;
};

// CIE 1931 x, y, 2 degree observer, 4 decimals.
TChromaticity CIE1931Coords(const kv::TColorGrid &Grid);
// CIE 1976 u', v', 2 degree observer, 4 decimals.
TChromaticity CIE1976Coords(const kv::TColorGrid &Grid);
// Correlated colour temperature in K.
std::int32_t CorrelatedColourTemperature(const kv::TColorGrid &Grid);

inline constexpr std::size_t ColourRenderingCount = 15;
// Ra, then R1..R14, 1 decimal.
std::array<double, ColourRenderingCount> ColourRenderingIndices(const kv::TColorGrid &Grid);

// The values behind the packed CIE parameters, as the library gives them.
struct TColourValues {
    double x = 0;
    double y = 0;
    double Cct = 0;
    double Ra = 0;
    std::array<double, ColourRenderingCount - 1> Ri{};
};

inline constexpr std::int32_t CIEParameterFlags = 31;
inline constexpr std::size_t MaxCIEParameters = 22;

// The packed CIE parameters of Flags 1..31 (std::invalid_argument for any
// other), only for the set bits and in this order: bit 0 x, y; bit 1 CIE
// 1960 u, v; bit 2 CIE 1976 u', v' (each x 10^4, both pairs from x and y);
// bit 3 the CCT; bit 4 Ra, R1..R14 (x 10). Up to 22 integers.
std::vector<std::int32_t> PackCIEParameters(std::int32_t Flags, const TColourValues &Values);
// The same from the grid, computing only what Flags select.
std::vector<std::int32_t> CIEParameters(std::int32_t Flags, const kv::TColorGrid &Grid);

} // namespace quellan
