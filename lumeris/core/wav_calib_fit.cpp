/*
 * Fits two independent polynomials to measured lines, one giving wavelength from pixel and one
 * giving pixel from wavelength, and rates how well they match. The point list is checked, split
 * into two parallel arrays and fitted in both directions; the quality figures are then computed
 * from the resulting coefficients. The other functions work on the outcome: report text, a curve
 * to draw, and coefficients rounded to their stored precision. Picking a pixel from a click is
 * separate and needs no fit. Nothing is kept between calls.
 */
#include "wav_calib_fit.h"

#include "cell_numbers.h"
#include "kv_dataops.h"
#include "kv_polyfit.h"
#include "kv_real_text.h"
#include "kv_rounding.h"
#include "kv_wavcal.h"
#include "number_forms.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lumeris {

namespace {

struct Quality {
    double Delta = 0;
    double RSquared = 0;
};

// Mean |fit - measured| and the share of the measured spread that the fit
// explains, sum (fit - mean)^2 / sum (measured - mean)^2.
Quality QualityOf(const double (&C)[4], std::span<const double> X, std::span<const double> Y) {
    const double n = static_cast<double>(X.size());
    double mean = 0;
    for (const double y : Y) mean += y;
    mean /= n;
    double delta = 0, explained = 0, spread = 0;
    for (std::size_t i = 0; i < X.size(); ++i) {
        const double f = kv::WavPolynomial(C, X[i]);
        delta += std::fabs(f - Y[i]);
        explained += (f - mean) * (f - mean);
        spread += (Y[i] - mean) * (Y[i] - mean);
    }
    // Equal measured values make the spread 0; -1 marks that case in place of a division by zero.
    return {delta / n, spread == 0 ? -1.0 : explained / spread};
}

// Works on a copy, because sorting the caller's wavelengths would break their pairing with the
// pixels. Values count as equal only when they match exactly.
std::size_t DistinctCount(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return static_cast<std::size_t>(std::unique(Values.begin(), Values.end()) - Values.begin());
}

std::string TooFew(int Terms, const std::string &What) {
    return "Can Not Process Fitting\r\nA polynomial of degree " + std::to_string(Terms - 1) + " needs at least " +
           std::to_string(Terms) + " " + What;
}

QString Coefficient(const char *Name, double Value) {
    return QString::fromLatin1(Name) + WithUserDecimalPoint(FormatGeneral(Value, 6, 3));
}

QString QualityLine(const char *Name, double Delta, double RSquared) {
    return QString::fromLatin1(Name) + WithUserDecimalPoint(FormatFixed(Delta, 10, 9)) + QStringLiteral(";    r^2:") +
           WithUserDecimalPoint(FormatFixed(RSquared, 10, 9));
}

} // namespace

TWavCalibFit FitWavelengthCalibration(std::span<const TCalibPoint> Points, int Terms) {
    if (Terms < 1 || Terms > WavCalibDegree + 1)
        throw std::invalid_argument("Wavelength calibration: " + std::to_string(Terms) + " terms, expected 1..4");
    const std::size_t n = Points.size();
    const auto terms = static_cast<std::size_t>(Terms);
    // Counting points is not enough: four rows with wavelengths 400, 400, 500, 600 pass this test,
    // but three different wavelengths cannot determine four coefficients of B, so the distinct
    // count below refuses them.
    if (n < terms)
        throw std::runtime_error(TooFew(Terms, "rows with a pixel value; the table has " + std::to_string(n) + "."));

    std::vector<double> pixels(n), wavelengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        pixels[i] = Points[i].Pixel;
        wavelengths[i] = Points[i].Wavelength;
    }
    const std::size_t distinct = DistinctCount(wavelengths);
    if (distinct < terms)
        throw std::runtime_error(
            TooFew(Terms, "different wavelengths; the rows with a pixel value have " + std::to_string(distinct) + "."));

    TWavCalibFit fit;
    const kv::TPolyCoefs b = kv::FitPolynomial(static_cast<int>(n), Terms, wavelengths, pixels);
    // Both arrays are reversed together, so a pixel stays beside its own wavelength. The order of
    // the points can matter to the last digits, as floating-point sums depend on it.
    const std::vector<double> pixelsReversed(pixels.rbegin(), pixels.rend());
    const std::vector<double> wavelengthsReversed(wavelengths.rbegin(), wavelengths.rend());
    const kv::TPolyCoefs a = kv::FitPolynomial(static_cast<int>(n), Terms, pixelsReversed, wavelengthsReversed);
    for (std::size_t k = 0; k < 4; ++k) {
        fit.Para.A[k] = a[k];
        fit.Para.B[k] = b[k];
    }
    // Validity rests on A alone; B is not looked at.
    fit.Para.Valid = std::any_of(std::begin(fit.Para.A), std::end(fit.Para.A), [](double c) { return c != 0; });

    // The arguments swap along with the direction of the polynomial, which is why DeltaA is in
    // nanometres and DeltaB in pixels.
    const Quality qa = QualityOf(fit.Para.A, pixels, wavelengths);
    const Quality qb = QualityOf(fit.Para.B, wavelengths, pixels);
    fit.DeltaA = qa.Delta;
    fit.RSquaredA = qa.RSquared;
    fit.DeltaB = qb.Delta;
    fit.RSquaredB = qb.RSquared;
    return fit;
}

std::array<QString, 10> FitReportLines(const TWavCalibFit &Fit) {
    const TWavCalibPara &p = Fit.Para;
    return {Coefficient("A0: ", p.A[0]),
            Coefficient("A1: ", p.A[1]),
            Coefficient("A2: ", p.A[2]),
            Coefficient("A3: ", p.A[3]),
            QualityLine("deltaA: ", Fit.DeltaA, Fit.RSquaredA),
            Coefficient("B0: ", p.B[0]),
            Coefficient("B1: ", p.B[1]),
            Coefficient("B2: ", p.B[2]),
            Coefficient("B3: ", p.B[3]),
            QualityLine("deltaB: ", Fit.DeltaB, Fit.RSquaredB)};
}

void FitCurve(const TWavCalibPara &Para, int PixelCount, std::vector<double> &X, std::vector<double> &Y) {
    // A negative count is treated as 0 and leaves both vectors empty. Earlier contents are
    // overwritten, so callers can reuse their vectors.
    const auto count = static_cast<std::size_t>(std::max(PixelCount, 0));
    X.resize(count);
    Y.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        X[i] = static_cast<double>(i);
        Y[i] = kv::WavPolynomial(Para.A, X[i]);
    }
}

std::optional<int> PickCalibrationPixel(double ChartX, std::span<const double> Spectrum, bool PeakFinder) {
    if (!std::isfinite(ChartX) || Spectrum.empty()) return std::nullopt;
    const auto last = static_cast<double>(Spectrum.size() - 1);
    if (ChartX < -0.5 || ChartX > last + 0.5) return std::nullopt;
    // The limits above admit half a pixel beyond both ends, so rounding may step outside. With
    // 2048 values, 2047.5 is accepted and could become 2048; the clamp brings it back to 2047.
    const int pixel = static_cast<int>(std::clamp<double>(static_cast<double>(kv::Round(ChartX)), 0, last));
    if (!PeakFinder) return pixel;
    const int high = static_cast<int>(last);
    const double centre = kv::FindPeakCenter(pixel, Spectrum, high);
    // The centre comes from half-height crossings of the flanks; on a line
    // whose half height lies below the dark level they are extrapolated and
    // can land anywhere, even off the sensor. Then the line's top is the
    // better answer: the highest point reached by climbing from the click
    // as the peak finder does.
    const auto at = [&](int i) { return Spectrum[static_cast<std::size_t>(i)]; };
    // The climb to the right passes over equal neighbours, while the climb to the left, tried only
    // if the right gave no step, needs a real rise. In 1, 3, 5, 5, 2 a click on index 1 and a
    // click on index 4 therefore both end on index 3.
    int top = pixel;
    while (top < high && at(top + 1) >= at(top)) ++top;
    if (top == pixel)
        while (top > 0 && at(top - 1) > at(top)) --top;
    // With the top at 146, a centre of 145.4 is accepted and gives 145, while a centre of 160 is
    // dropped for 146. A NaN centre fails the comparison and also gives the top.
    return std::abs(centre - top) <= 1 ? static_cast<int>(kv::Round(centre)) : top;
}

TWavCalibPara StoredWavCalibPara(const TWavCalibPara &Para) {
    TWavCalibPara stored = Para;
    // Writing a coefficient as text and reading it back drops the digits beyond the fifteenth:
    // 0.1234567890123456 becomes 0.123456789012346. If the text cannot be read back, the
    // coefficient stays as it was. Valid is copied unchanged.
    const auto keep = [](double &c) {
        if (const auto v = kv::ParseReal(kv::FormatGeneral15(c))) c = *v;
    };
    for (double &c : stored.A) keep(c);
    for (double &c : stored.B) keep(c);
    return stored;
}

} // namespace lumeris
