#include "colour_results.h"

#include "spectrometer.h"

#include "cx_colorimetry.h"
#include "kv_rounding.h"

namespace lumeris {

TColourResults ColourResultsOf(const TSpectrometer &S) {
    TColourResults r;
    r.DarkSubSpectrum = S.DarkSubSpectrum;
    r.DarkSubX = S.DarkSubX;
    r.DarkSubY = S.DarkSubY;
    r.DarkSubU = S.DarkSubU;
    r.DarkSubV = S.DarkSubV;
    r.TvRSpectrum = S.TvRSpectrum;
    r.TvRX = S.TvRX;
    r.TvRY = S.TvRY;
    r.TvRU = S.TvRU;
    r.TvRV = S.TvRV;
    r.TvRL = S.TvRL;
    r.TvRA = S.TvRA;
    r.TvRB = S.TvRB;
    r.SourceX = S.SourceX;
    r.SourceY = S.SourceY;
    r.AbsIrradSpectrum = S.AbsIrradSpectrum;
    r.AbsIrradX = S.AbsIrradX;
    r.AbsIrradY = S.AbsIrradY;
    r.AbsIrradU = S.AbsIrradU;
    r.AbsIrradV = S.AbsIrradV;
    r.CCT = S.CCT;
    r.Ra = S.Ra;
    r.Ri = S.Ri;
    r.DominantWavelength = S.DominantWavelength;
    r.Purity = S.Purity;
    r.Irradiance = S.Irradiance;
    r.Illuminance = S.Illuminance;
    r.PeakWavelength = S.PeakWavelength;
    r.FWHM = S.FWHM;
    r.CenterWavelength = S.CenterWavelength;
    r.CentroidWavelength = S.CentroidWavelength;
    return r;
}

TColourRanges ColourRangesOf(const TSpectrometer &S) {
    return {S.TvRRangeStart, S.TvRRangeEnd, S.AbsRangeStart, S.AbsRangeEnd, S.QuasiRangeStart, S.QuasiRangeEnd};
}

void Chromaticity(const kv::TColorGrid &Grid, int Observer, double &X, double &Y, double &U, double &V) {
    double x = 0, y = 0, u = 0, v = 0;
    CX_CIEChromaticityCoords(Grid.data(), CX_SYSTEM_CIE1931_XY, Observer, &x, &y);
    CX_CIEChromaticityCoords(Grid.data(), CX_SYSTEM_CIE1976_UV, Observer, &u, &v);
    X = kv::RoundTo(x, -4);
    Y = kv::RoundTo(y, -4);
    U = kv::RoundTo(u, -4);
    V = kv::RoundTo(v, -4);
}

} // namespace lumeris
