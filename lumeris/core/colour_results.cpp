/*
 * Computes colour values from a spectrum on the 1 nm colour grid through the CX library, and words
 * the notice about irradiance that still includes the offset. Results of library calls pass
 * through Checked, which logs failures; a failed value becomes NaN, and ColourText shows that as
 * not available. Chromaticity comes before LightColour, which takes its x and y. Values are
 * rounded here, so later steps and the display use the same numbers.
 */
#include "colour_results.h"

#include "event_log.h"
#include "number_texts.h"
#include "spectrometer.h"

#include "cx_colorimetry.h"
#include "kv_rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <string>

namespace lumeris {

// The caller gets a copy of the colour values, which does not follow later changes of S.
TColourResults ColourResultsOf(const TSpectrometer &S) { return S; }

bool IrradianceIncludesOffset(const TFrameState &Frame) {
    // The offset remains only where an absolute calibration is in force and the dark signal was
    // removed in neither of the two ways.
    return Frame.AICValid && !Frame.AutoDark && !Frame.DarkSubtracted;
}

bool IrradianceIncludesOffset(const TSpectrometer &S) { return IrradianceIncludesOffset(S.StateOfSeries(0)); }

namespace {

// OffsetPredicate cuts this many characters off IrradianceOffsetNotice without comparing them, so
// the notice must begin with exactly this text.
constexpr std::string_view OffsetSubject = "Absolute irradiance";
constexpr std::string_view NamedSubject = "Absolute irradiance of series ";

// The notice after its subject.
std::string_view OffsetPredicate() { return std::string_view(IrradianceOffsetNotice).substr(OffsetSubject.size()); }

} // namespace

// Gives the general notice when all series looked at are affected, and otherwise names the
// affected ones. With series 1 and 3 held and only 3 affected, the text starts "Absolute
// irradiance of series 3"; with both affected no number appears.
std::optional<std::string> IrradianceOffsetNote(const TSpectrometer &S) {
    // Before any frame, series 0 stands for what the settings would give.
    const bool anyHeld = std::find(S.SeriesHeld.begin(), S.SeriesHeld.end(), true) != S.SeriesHeld.end();
    std::string named;
    bool everyHeld = true;
    for (int i = 0; i < static_cast<int>(S.SeriesHeld.size()); ++i) {
        // Once a series is held, those not held are skipped; while none is, only index 0 is looked
        // at.
        if (anyHeld ? !S.SeriesHeld[static_cast<std::size_t>(i)] : i > 0) continue;
        if (!IrradianceIncludesOffset(S.StateOfSeries(i))) {
            everyHeld = false;
            continue;
        }
        // Series are counted from 1 in the text but from 0 in the code.
        named += (named.empty() ? "" : " and ") + std::to_string(i + 1);
    }
    if (named.empty()) return std::nullopt;
    if (everyHeld) return std::string(IrradianceOffsetNotice);
    return std::string(NamedSubject) + named + std::string(OffsetPredicate());
}

bool IsIrradianceOffsetNote(std::string_view Line) {
    // Must recognise both forms that IrradianceOffsetNote builds, so a change of wording there has
    // to keep this test true. The series numbers in between are not checked.
    return Line == IrradianceOffsetNotice || (Line.starts_with(NamedSubject) && Line.ends_with(OffsetPredicate()));
}

TColourRanges ColourRangesOf(const TSpectrometer &S) {
    return {S.TvRRangeStart, S.TvRRangeEnd, S.AbsRangeStart, S.AbsRangeEnd, S.QuasiRangeStart, S.QuasiRangeEnd};
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr int GridFirst = kv::ColorGridFirstWavelength;
constexpr int GridLast = kv::ColorGridLastWavelength;

// Logs a value that fails, once until it is computed again, so that a
// failure repeated on every frame of continuous grabbing is logged once.
bool Checked(std::int32_t Result, std::string_view Value, std::string_view Spectrum) {
    // Shared by all callers and threads, hence the lock. A key names the value and its spectrum,
    // so the same value failing for two spectra is logged once for each.
    static std::mutex lock;
    static std::set<std::string, std::less<>> failing;
    std::string key = std::string(Value) + " of the " + std::string(Spectrum);
    const bool ok = Result == CX_OK;
    std::lock_guard guard(lock);
    if (ok) {
        // Forgetting the key on success lets a later failure be logged again.
        failing.erase(key);
    } else if (failing.insert(key).second) {
        // Runs with the lock held, and the mutex is not recursive: AddEvent must not lead back
        // into Checked.
        AddEvent("Colour value not available: the colour library could not compute the " + key);
    }
    return ok;
}

double Decimals(double X, int N) { return kv::RoundTo(X, -N); }

} // namespace

TColourResults NotAvailableColour() {
    TColourResults r;
    // A number added to TColourResults has to be listed here as well, or it would not be marked as
    // not available.
    for (double *v : {&r.DarkSubX,
                      &r.DarkSubY,
                      &r.DarkSubU,
                      &r.DarkSubV,
                      &r.TvRX,
                      &r.TvRY,
                      &r.TvRU,
                      &r.TvRV,
                      &r.TvRL,
                      &r.TvRA,
                      &r.TvRB,
                      &r.SourceX,
                      &r.SourceY,
                      &r.AbsIrradX,
                      &r.AbsIrradY,
                      &r.AbsIrradU,
                      &r.AbsIrradV,
                      &r.CCT,
                      &r.Ra,
                      &r.DominantWavelength,
                      &r.Purity,
                      &r.Irradiance,
                      &r.Illuminance,
                      &r.PeakWavelength,
                      &r.FWHM,
                      &r.CenterWavelength,
                      &r.CentroidWavelength})
        *v = NaN;
    r.Ri.fill(NaN);
    return r;
}

// Zeroes the grid outside the range, the rounded limits included: 380 and 780 clear 360..380 and
// 780..830 and leave 381..779. A limit at or beyond its end of the grid cuts nothing on that side,
// and a range wholly outside the grid clears all of it.
void CutToRange(kv::TColorGrid &Grid, double Start, double End) {
    const auto zero = [&](double From, double To) {
        // Clamped while still a double, because converting one that does not fit an int is
        // undefined.
        const int lo = static_cast<int>(std::clamp(From, double(GridFirst), double(GridLast + 1)));
        const int hi = static_cast<int>(std::clamp(To, double(GridFirst - 1), double(GridLast)));
        for (int w = lo; w <= hi; ++w) Grid[static_cast<std::size_t>(w - GridFirst)] = 0.0;
    };
    if (Start > GridFirst) zero(GridFirst, std::nearbyint(Start));
    if (End < GridLast) zero(std::nearbyint(End), GridLast);
}

QString ColourText(double Value) { return std::isnan(Value) ? QString(NotAvailableText) : GeneralText(Value); }

// The two pairs are computed and checked separately, so u', v' can be missing while x, y are
// there.
void Chromaticity(std::string_view Spectrum, const kv::TColorGrid &Grid, int Observer, double &X, double &Y, double &U,
                  double &V) {
    double x = 0, y = 0, u = 0, v = 0;
    const bool xy = Checked(CX_CIEChromaticityCoords(Grid.data(), CX_SYSTEM_CIE1931_XY, Observer, &x, &y),
                            "chromaticity x, y", Spectrum);
    const bool uv = Checked(CX_CIEChromaticityCoords(Grid.data(), CX_SYSTEM_CIE1976_UV, Observer, &u, &v),
                            "chromaticity u', v'", Spectrum);
    X = xy ? Decimals(x, 4) : NaN;
    Y = xy ? Decimals(y, 4) : NaN;
    U = uv ? Decimals(u, 4) : NaN;
    V = uv ? Decimals(v, 4) : NaN;
}

void Lab(std::string_view Spectrum, const kv::TColorGrid &Grid, std::int32_t Illuminant, int Observer, double &L,
         double &A, double &B, double &SourceX, double &SourceY) {
    // The library returns these as whole ten-thousandths: 3127 stands for 0.3127. Dividing by
    // 10000.0 keeps the fraction, which an integer division would drop.
    std::int32_t l = 0, a = 0, b = 0, sx = 0, sy = 0;
    const bool ok = Checked(CX_CIE1976Lab(Grid.data(), Illuminant, Observer, &l, &a, &b, &sx, &sy), "L*a*b*", Spectrum);
    L = ok ? l / 10000.0 : NaN;
    A = ok ? a / 10000.0 : NaN;
    B = ok ? b / 10000.0 : NaN;
    SourceX = ok ? sx / 10000.0 : NaN;
    SourceY = ok ? sy / 10000.0 : NaN;
}

TLightColour LightColour(std::string_view Spectrum, const kv::TColorGrid &Grid, int Observer, double X, double Y) {
    TLightColour c;
    // CCT and colour rendering belong to the 2° observer: the x, y shown for
    // another observer would put the light off the 2° Planckian locus.
    double x2 = X, y2 = Y, u = 0, v = 0;
    // u and v only receive the outputs that are not needed here.
    if (Observer != CX_OBSERVER_CIE1931_2DEG) Chromaticity(Spectrum, Grid, CX_OBSERVER_CIE1931_2DEG, x2, y2, u, v);
    double cct = 0;
    // The usual conversion from x, y to the CIE 1960 u, v that the CCT call takes. For x = 0.3127
    // and y = 0.3290 den is 6.3226, which gives u = 0.1978 and v = 0.3122.
    const double den = -2 * x2 + 12 * y2 + 3;
    // A NaN from a failed chromaticity stops here, before Checked, so that one cause is not logged
    // a second time as a CCT failure.
    const bool cctOk = std::isfinite(x2) && std::isfinite(y2) &&
                       Checked(CX_CIECCT2(4 * x2 / den, 6 * y2 / den, &cct, CX_CCT_OHNO2013), "CCT", Spectrum);
    c.CCT = cctOk ? Decimals(cct, 1) : NaN;

    double ra = 0;
    std::array<double, CX_SPECIAL_CRI_COUNT> ri{};
    // Needs a CCT, and uses the rounded one, so the indices belong to the temperature shown.
    const bool criOk = cctOk && Checked(CX_CIECRIwCCT(Grid.data(), c.CCT, &ra, ri.data(), CX_CRI_CIE13_3),
                                        "colour rendering index", Spectrum);
    c.Ra = criOk ? Decimals(ra, 1) : NaN;
    for (std::size_t i = 0; i < c.Ri.size(); ++i) c.Ri[i] = criOk ? Decimals(ri[i], 1) : NaN;

    double dominant = 0, purity = 0;
    // Works from the X and Y passed in, not from x2 and y2, and does not depend on the CCT. Purity
    // keeps its sign, by which the CIE page chooses between "DW" and "CW".
    const bool dwOk = std::isfinite(X) && std::isfinite(Y) &&
                      Checked(CX_CIE1931DominantWavelength(X, Y, &dominant, &purity), "dominant wavelength", Spectrum);
    c.DominantWavelength = dwOk ? Decimals(dominant, 3) : NaN;
    c.Purity = dwOk ? Decimals(purity, 3) : NaN;
    return c;
}

} // namespace lumeris
