// The colour values of one spectrum set, as the spectrometer object and the
// data viewer compute them and the CIE views and colour reports show them.
#pragma once

#include "kv_dataops.h"

#include <array>

namespace lumeris {

class TSpectrometer;

struct TColourResults {
    kv::TColorGrid DarkSubSpectrum{};
    double DarkSubX = 0, DarkSubY = 0, DarkSubU = 0, DarkSubV = 0;

    kv::TColorGrid TvRSpectrum{};
    double TvRX = 0, TvRY = 0, TvRU = 0, TvRV = 0;
    double TvRL = 0, TvRA = 0, TvRB = 0, SourceX = 0, SourceY = 0;

    kv::TColorGrid AbsIrradSpectrum{};
    double AbsIrradX = 0, AbsIrradY = 0, AbsIrradU = 0, AbsIrradV = 0;
    double CCT = 0;
    double Ra = 0;
    std::array<double, 14> Ri{}; // R1..R14
    double DominantWavelength = 0, Purity = 0;
    double Irradiance = 0, Illuminance = 0;
    double PeakWavelength = 0, FWHM = 0, CenterWavelength = 0, CentroidWavelength = 0;
};

// The wavelength ranges (nm) the values were computed over.
struct TColourRanges {
    double TvRStart = 0, TvREnd = 0;
    double AbsStart = 0, AbsEnd = 0;
    double QuasiStart = 0, QuasiEnd = 0;
};

TColourResults ColourResultsOf(const TSpectrometer &S);

// CIE 1931 x, y and CIE 1976 u', v' of a spectrum on the colour grid, each
// rounded to 4 decimals; zeros where the colour library finds no colour.
void Chromaticity(const kv::TColorGrid &Grid, int Observer, double &X, double &Y, double &U, double &V);
TColourRanges ColourRangesOf(const TSpectrometer &S);

} // namespace lumeris
