// The spectra derived from each frame (dark-subtracted, %T/R, absorbance)
// and the colour values of series 0.
#include "spectrometer.h"

#include "colour_results.h"
#include "number_texts.h"

#include "cx_colorimetry.h"
#include "kv_rounding.h"
#include "kv_wavcal.h"

#include <algorithm>
#include <cmath>

namespace lumeris {

namespace {

constexpr int GridFirst = kv::ColorGridFirstWavelength;
constexpr int GridLast = kv::ColorGridLastWavelength;

// RoundTo takes a power of ten, hence the minus sign: n = 2 asks for 10^-2, so 12.346 becomes
// 12.35.
double Decimals(double x, int n) { return kv::RoundTo(x, -n); }

constexpr std::string_view AbsIrradiance = AbsIrradName;

// Values above 1 keep two decimals; smaller ones keep two or three
// significant digits (the "0.0#E+00" form), so small irradiances stay
// readable. A value that is not finite is stored as 0.
double RoundIrradiance(double x) {
    // Must come first, because ThreeSignificantDigits throws for NaN and infinities.
    if (!std::isfinite(x)) return 0.0;
    if (x > 1) return Decimals(x, 2);
    // Takes 1 itself and everything below it, negative values of whatever size included: 0.012346
    // becomes 0.0123.
    return ThreeSignificantDigits(x);
}

} // namespace

// The order matters: transmittance and absorbance read the DarkSub that CalcDarkSubtracted has
// just written, and the colour values read the finished spectra of series 0. Series that are not
// held are skipped and keep their old contents.
void TSpectrometer::RecalcDerivedSpectra() {
    for (int s = 0; s < static_cast<int>(Series.size()); ++s) {
        if (!SeriesHeld[static_cast<std::size_t>(s)]) continue;
        CalcDarkSubtracted(s);
        CalcTransmittance(s);
        CalcAbsorbance(s);
    }
    if (SeriesHeld[0]) CalcCIE(dkAllColour);
}

void TSpectrometer::CalcDarkSubtracted(int S) {
    auto &s = Series.at(static_cast<std::size_t>(S));
    const auto &c = s.Calib;
    auto &d = s.DarkSub;
    if (!DarkValid) {
        // Without a dark spectrum the values pass through unchanged, zeros included, so
        // CalcAbsorbance still has to test for 0.
        d = c;
        return;
    }
    // Never 0, so the %T/R and absorbance of a reference taken from it never
    // divide by 0.
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Writes by index without resizing, so Dark and DarkSub must already have at least as many
        // elements as Calib.
        double v = std::abs(c[i] - Dark[i]);
        // A zero takes the value stored for the pixel before it, or 0.1 at the first pixel:
        // differences 0, 3, 0, 0 become 0.1, 3, 3, 3.
        if (v == 0) v = i == 0 ? 0.1 : d[i - 1];
        d[i] = v;
    }
}

void TSpectrometer::CalcTransmittance(int S) {
    auto &s = Series.at(static_cast<std::size_t>(S));
    auto &t = s.TvR;
    if (!RefValid) {
        std::fill(t.begin(), t.end(), 0.0);
        return;
    }
    // Where the reference is 0 there is no ratio: 0, the program's "no value".
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double q = s.DarkSub[i] / Ref[i];
        // The division is done before the test; a zero reference gives an infinity or NaN in
        // floating point, which is dropped here.
        t[i] = Ref[i] != 0 && std::isfinite(q) ? q : 0.0;
    }
}

void TSpectrometer::CalcAbsorbance(int S) {
    auto &s = Series.at(static_cast<std::size_t>(S));
    auto &a = s.Absorb;
    if (!RefValid) {
        std::fill(a.begin(), a.end(), 0.0);
        return;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double q = Ref[i] / s.DarkSub[i];
        // log10 needs a positive ratio, so a zero or negative one gives 0. A signal at a tenth of
        // the reference gives an absorbance of 1.
        a[i] = s.DarkSub[i] != 0 && std::isfinite(q) && q > 0 ? std::log10(q) : 0.0;
    }
}

// A single kind refreshes its own group of results and leaves the others as they were, while a
// cleared CIEFlag or an unknown kind resets them all.
void TSpectrometer::CalcCIE(std::int32_t Kind) {
    if (!CIEFlag) {
        ClearCIEResults();
        return;
    }
    switch (Kind) {
    case dkDarkSubtracted: CalcDarkSubCIE(); break;
    case dkTvR: CalcTvRCIE(); break;
    case dkAbsorbance: CalcAbsorbanceCIE(); break;
    case dkAbsIrradiance: CalcAbsIrradCIE(); break;
    case dkAllColour:
        CalcDarkSubCIE();
        CalcTvRCIE();
        CalcAbsorbanceCIE();
        CalcAbsIrradCIE();
        break;
    default: ClearCIEResults(); break;
    }
}

std::pair<int, int> TSpectrometer::PixelRange(double Start, double End) const {
    int p1 = kv::WavelengthToPixel(WavCalPara, Start);
    int p2 = kv::WavelengthToPixel(WavCalPara, End);
    // Puts the pixels in rising order, whichever way the range was given or the axis runs; callers
    // loop from the first to the second, both included.
    kv::OrderIntPair(p1, p2);
    // A range end beyond the axis (a range kept from an older calibration)
    // stops at the last pixel.
    const int last = std::max(PixelCount - 1, 0);
    return {std::clamp(p1, 0, last), std::clamp(p2, 0, last)};
}

// The result goes to R, so the same code fills the spectrometer's own results or a separate
// record. Returning early leaves R untouched, as in the two methods that follow.
void TSpectrometer::DarkSubColour(TColourResults &R) const {
    const auto &d = Series[0].DarkSub;
    if (d.empty()) return;
    kv::ResampleSpectrum(d, PixelCount, WavCalPara, R.DarkSubSpectrum);
    Chromaticity(DarkSubName, R.DarkSubSpectrum, StandardObserver, R.DarkSubX, R.DarkSubY, R.DarkSubU, R.DarkSubV);
}

void TSpectrometer::TvRColour(TColourResults &R) const {
    const auto &t = Series[0].TvR;
    if (t.empty() || !RefValid || TvRRangeStart == TvRRangeEnd) return;
    kv::ResampleSpectrum(t, PixelCount, WavCalPara, R.TvRSpectrum);
    // The cut has to precede both calculations, so that they see only the chosen range.
    CutToRange(R.TvRSpectrum, TvRRangeStart, TvRRangeEnd);
    Chromaticity(TvRName, R.TvRSpectrum, StandardObserver, R.TvRX, R.TvRY, R.TvRU, R.TvRV);
    Lab(TvRName, R.TvRSpectrum, TvRLightSource, StandardObserver, R.TvRL, R.TvRA, R.TvRB, R.SourceX, R.SourceY);
}

void TSpectrometer::AbsIrradColour(TColourResults &R) const {
    const auto &e = Series[0].AbsIrrad;
    if (e.empty()) return;
    kv::ResampleSpectrum(e, PixelCount, WavCalPara, R.AbsIrradSpectrum);
    CutToRange(R.AbsIrradSpectrum, AbsRangeStart, AbsRangeEnd);
    Chromaticity(AbsIrradName, R.AbsIrradSpectrum, StandardObserver, R.AbsIrradX, R.AbsIrradY, R.AbsIrradU,
                 R.AbsIrradV);
    // Needs the x and y that Chromaticity has just put into R, so it cannot move above that call.
    const TLightColour c = LightColour(AbsIrradName, R.AbsIrradSpectrum, StandardObserver, R.AbsIrradX, R.AbsIrradY);
    R.CCT = c.CCT;
    R.Ra = c.Ra;
    R.Ri = c.Ri;
    R.DominantWavelength = c.DominantWavelength;
    R.Purity = c.Purity;

    if (QuasiRangeStart != QuasiRangeEnd) {
        // Peak values come from the pixel spectrum and their own range, not from the resampled
        // grid that was cut to the AbsRange limits.
        const auto [p1, p2] = PixelRange(QuasiRangeStart, QuasiRangeEnd);
        kv::CalcPeakParameters(e, Wavelengths, p1, p2, R.PeakWavelength, R.FWHM, R.CenterWavelength,
                               R.CentroidWavelength, -3);
        for (double *v : {&R.PeakWavelength, &R.FWHM, &R.CenterWavelength, &R.CentroidWavelength}) *v = Decimals(*v, 3);
    }
    if (AbsRangeStart != AbsRangeEnd) {
        R.Irradiance = RoundIrradiance(CalcIrradiance());
        R.Illuminance = RoundIrradiance(IlluminanceOf(R.AbsIrradSpectrum));
    }
}

// TSpectrometer derives from TColourResults, so passing *this fills its own result members.
void TSpectrometer::CalcDarkSubCIE() { DarkSubColour(*this); }

void TSpectrometer::CalcTvRCIE() { TvRColour(*this); }

void TSpectrometer::CalcAbsorbanceCIE() {}

void TSpectrometer::CalcAbsIrradCIE() { AbsIrradColour(*this); }

TColourResults TSpectrometer::ColourOfSeries0() const {
    // Values whose step returns early keep what NotAvailableColour set. The method is const and
    // leaves the spectrometer's own results alone.
    TColourResults r = NotAvailableColour();
    DarkSubColour(r);
    TvRColour(r);
    AbsIrradColour(r);
    return r;
}

double TSpectrometer::CalcIrradiance() const {
    const auto &e = Series[0].AbsIrrad;
    if (e.empty()) return 0.0;
    const auto [p1, p2] = PixelRange(AbsRangeStart, AbsRangeEnd);
    double sum = 0;
    // Sums value times pixel width over both end pixels: values 2 and 3 with steps of 0.5 give
    // 2.5. Both arrays must reach p2.
    for (int p = p1; p <= p2; ++p) sum += e[static_cast<std::size_t>(p)] * WavelengthSteps[static_cast<std::size_t>(p)];
    return sum;
}

// Works on the grid last stored in the object, so CalcAbsIrradCIE has to have filled it for the
// present spectrum.
double TSpectrometer::CalcIlluminance() const { return IlluminanceOf(AbsIrradSpectrum); }

double TSpectrometer::IlluminanceOf(const kv::TColorGrid &AbsIrrad) const {
    // A range wholly outside the grid gives 0. Past this test lo and hi stay within the grid,
    // which keeps the index below in bounds.
    if (AbsRangeStart >= GridLast || AbsRangeEnd <= GridFirst) return 0.0;
    // In the default rounding mode halves go to the even number: 500.5 becomes 500 and 501.5
    // becomes 502.
    const int lo = AbsRangeStart <= GridFirst ? GridFirst : static_cast<int>(std::nearbyint(AbsRangeStart));
    const int hi = AbsRangeEnd >= GridLast ? GridLast : static_cast<int>(std::nearbyint(AbsRangeEnd));
    double sum = 0;
    // Grid elements are 1 nm apart, starting at GridFirst, so the plain sum needs no step width.
    for (int w = lo; w <= hi; ++w) sum += CX_VLambda(w) * AbsIrrad[static_cast<std::size_t>(w - GridFirst)];
    // The factor takes each irradiance unit to W/(m^2 nm), so the result is in lux.
    double factor = 0.01;
    if (AICCalPara.UnitIndex == 1)
        factor = 10;
    else if (AICCalPara.UnitIndex == 2)
        factor = 1;
    return sum * CX_KmaxLuminousEfficacy() * factor;
}

// Assigns only the TColourResults base part; the spectra, calibration and settings of the
// spectrometer stay.
void TSpectrometer::ClearCIEResults() { static_cast<TColourResults &>(*this) = TColourResults{}; }

} // namespace lumeris
