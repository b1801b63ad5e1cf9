/*
 * Computes the colour values of a spectrum file and turns them into info lines and CSV text.
 * ComputeViewerColour runs one block each for the dark-subtracted, TvR and absolute irradiance
 * data; a block resamples its series-0 spectrum onto a colour grid in 1 nm steps and derives its
 * values from that grid. Peak quantities and total irradiance are taken from the sensor pixels
 * instead. The results collect in one TColourResults, from which the later functions pick by view
 * number, throwing for an unknown one. Nothing is kept between calls.
 */
#include "viewer_colour.h"

#include "app_records.h"
#include "number_texts.h"

#include "cx_colorimetry.h"
#include "kv_dataops.h"
#include "kv_real_text.h"
#include "kv_rounding.h"
#include "kv_text_files.h"
#include "kv_wavcal.h"

#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace {

constexpr int GridFirst = kv::ColorGridFirstWavelength;
constexpr int GridLast = kv::ColorGridLastWavelength;

// RoundTo takes a power of ten, hence the minus sign: n = 2 rounds to hundredths, so 1.237 becomes
// 1.24.
double Decimals(double x, int n) { return kv::RoundTo(x, -n); }

// The grid index of a whole wavelength; a wavelength off the grid is the
// range fault that ends a colour block.
std::size_t GridIndex(std::int64_t Wavelength) {
    if (Wavelength < GridFirst || Wavelength > GridLast)
        throw std::out_of_range("wavelength " + std::to_string(Wavelength) + " nm is off the colour grid");
    // The check above keeps the difference from going negative, which the unsigned cast would turn
    // into a huge index.
    return static_cast<std::size_t>(Wavelength - GridFirst);
}

// The file's series-0 spectrum on the colour grid; false when it holds no
// positive value (also when the file has no valid wavelength calibration).
bool Resample(const TSpectrumFileContent &F, const kv::T1DRealArray &Data, kv::TColorGrid &Grid) {
    // Zeroed first, so grid points the resampling does not write count as no light.
    Grid.fill(0);
    kv::ResampleSpectrum(Data, F.PixelCount, F.WavCalPara, Grid);
    return kv::HasPositiveValue(Grid);
}

// Irradiance and illuminance keep two decimals above 1, three significant
// digits below.
double RoundIrradiance(double x) { return x > 1 ? Decimals(x, 2) : ThreeSignificantDigits(x); }

void DarkSubBlock(const TSpectrumFileContent &F, TColourResults &R) {
    // Without a positive value the block stops here and the chromaticity keeps its initial values.
    if (!Resample(F, F.Series[0].DarkSub, R.DarkSubSpectrum)) return;
    Chromaticity(DarkSubName, R.DarkSubSpectrum, F.StandardObserver, R.DarkSubX, R.DarkSubY, R.DarkSubU, R.DarkSubV);
}

// Zeroes the grid outside the TvR range before any colour is computed. Both rounded ends are
// zeroed too: a range of 400.4 to 700.4 loses 400 and 700 and keeps 401 to 699.
void TvRBlock(const TSpectrumFileContent &F, TColourResults &R) {
    auto &grid = R.TvRSpectrum;
    if (!Resample(F, F.Series[0].TvR, grid)) return;
    if (F.TvRRangeStart > GridFirst) {
        const std::int64_t s = kv::Round(F.TvRRangeStart);
        // A start that rounds to beyond GridLast clears the whole grid and then throws in
        // GridIndex, so no chromaticity or Lab value is computed.
        for (std::int64_t w = GridFirst; w <= s; ++w) grid[GridIndex(w)] = 0;
    }
    if (F.TvRRangeEnd < GridLast) {
        const std::int64_t e = kv::Round(F.TvRRangeEnd);
        if (e <= GridLast)
            for (std::int64_t w = e; w <= GridLast; ++w) grid[GridIndex(w)] = 0;
    }
    Chromaticity(TvRName, grid, F.StandardObserver, R.TvRX, R.TvRY, R.TvRU, R.TvRV);
    // Comes after Chromaticity, so if Lab throws, the x, y, u and v already stored remain.
    Lab(TvRName, grid, F.TvRLightSource, F.StandardObserver, R.TvRL, R.TvRA, R.TvRB, R.SourceX, R.SourceY);
}

// Both pixels of a wavelength range, ascending; not clamped to the sensor.
std::pair<int, int> PixelRange(const TSpectrumFileContent &F, double Start, double End) {
    int p1 = kv::WavelengthToPixel(F.WavCalPara, Start);
    int p2 = kv::WavelengthToPixel(F.WavCalPara, End);
    // Where the calibration's wavelengths fall with rising pixel number, the start lands on the
    // higher pixel; the swap lets callers loop upwards.
    kv::OrderIntPair(p1, p2);
    return {p1, p2};
}

// Integrates over the sensor pixels as a sum of value times pixel width, the width being the
// distance to the next pixel. If the last three pixels lie at 500, 500.5 and 501 nm with values 2,
// 4 and 6, they give 1 + 2 + 3 = 6.
double Irradiance(const TSpectrumFileContent &F) {
    const auto [p1, p2] = PixelRange(F, F.AbsRangeStart, F.AbsRangeEnd);
    const auto &e = F.Series[0].AbsIrrad;
    const auto &w = F.Wavelengths;
    const int last = F.PixelCount - 1;
    // With a pixel count of 0, last is -1 and every range throws here, before any element is read.
    if (p1 < 0 || p2 > last) throw std::out_of_range("the absolute range leaves the sensor's pixels");
    double sum = 0;
    for (int p = p1; p <= p2; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // The last pixel is as wide as the one before it.
        const std::size_t j = p < last ? i + 1 : i - 1;
        // On a one-pixel sensor j has wrapped around below zero, so this has to throw before w[j]
        // is read.
        if (p == last && p == 0) throw std::out_of_range("a single pixel has no width");
        // The absolute value keeps widths positive when wavelengths fall with the pixel number.
        sum += e[i] * std::abs(w[j] - w[i]);
    }
    return sum;
}

double Illuminance(const TSpectrumFileContent &F, const kv::TColorGrid &Spectrum) {
    // Written as a negated test so that a NaN limit also gives 0. Past it, both ends round or
    // clamp to wavelengths on the grid, so GridIndex cannot throw below.
    if (!(F.AbsRangeStart < GridLast && F.AbsRangeEnd > GridFirst)) return 0;
    const std::int64_t w1 = F.AbsRangeStart <= GridFirst ? GridFirst : kv::Round(F.AbsRangeStart);
    const std::int64_t w2 = F.AbsRangeEnd >= GridLast ? GridLast : kv::Round(F.AbsRangeEnd);
    double sum = 0;
    // Grid points are 1 nm apart, so the plain sum already is the integral and needs no width
    // factor.
    for (std::int64_t w = w1; w <= w2; ++w) sum += CX_VLambda(static_cast<std::int32_t>(w)) * Spectrum[GridIndex(w)];
    // The factor takes each irradiance unit to W/(m^2 nm), so the result is in
    // lux; rounded after it, as the main window rounds the value it saves.
    static constexpr std::array<double, 3> ToLux{0.01, 10, 1};
    // A unit index outside 0 to 2 throws in at(), leaving the illuminance at its initial value. A
    // product of 123.456 is stored as 123.46, one of 0.0123456 as 0.0123.
    return RoundIrradiance(sum * CX_KmaxLuminousEfficacy() * ToLux.at(F.IrradianceUnit));
}

void AbsIrradBlock(const TSpectrumFileContent &F, TColourResults &R) {
    auto &spectrum = R.AbsIrradSpectrum;
    if (!Resample(F, F.Series[0].AbsIrrad, spectrum)) return;
    // Cut as the main window cut it when it saved the file, so that the file
    // shows the values the window showed.
    CutToRange(spectrum, F.AbsRangeStart, F.AbsRangeEnd);
    Chromaticity(AbsIrradName, spectrum, F.StandardObserver, R.AbsIrradX, R.AbsIrradY, R.AbsIrradU, R.AbsIrradV);
    // Needs the x and y that Chromaticity has just stored, so the two calls cannot change places.
    const TLightColour c = LightColour(AbsIrradName, spectrum, F.StandardObserver, R.AbsIrradX, R.AbsIrradY);
    R.CCT = c.CCT;
    R.Ra = c.Ra;
    R.Ri = c.Ri;
    R.DominantWavelength = c.DominantWavelength;
    R.Purity = c.Purity;

    // Equal ends mean there is no range to search, and the four peak quantities keep their initial
    // values.
    if (F.QuasiRangeStart != F.QuasiRangeEnd) {
        const auto [p1, p2] = PixelRange(F, F.QuasiRangeStart, F.QuasiRangeEnd);
        // Works on the uncut pixel data, not on the grid cut above. If it throws, the irradiance
        // and illuminance below are skipped as well.
        kv::CalcPeakParameters(F.Series[0].AbsIrrad, F.Wavelengths, p1, p2, R.PeakWavelength, R.FWHM,
                               R.CenterWavelength, R.CentroidWavelength, -3);
        for (double *v : {&R.PeakWavelength, &R.FWHM, &R.CenterWavelength, &R.CentroidWavelength}) *v = Decimals(*v, 3);
    }
    if (F.AbsRangeStart != F.AbsRangeEnd) {
        R.Irradiance = RoundIrradiance(Irradiance(F));
        // Takes the cut grid while Irradiance takes pixels. It runs second, so a range that leaves
        // the sensor stops both values.
        R.Illuminance = Illuminance(F, spectrum);
    }
}

// A block that fails ends quietly: its values reached so far stay.
template <class Block> void Guarded(Block &&Run, const TSpectrumFileContent &F, TColourResults &R) {
    try {
        Run(F, R);
    } catch (const std::exception &) {}
}

} // namespace

int DisplayKindOfCIEView(int View) {
    switch (View) {
    case cvDarkSubtracted: return dkDarkSubtracted;
    case cvTvR: return dkTvR;
    case cvAbsIrradiance: return dkAbsIrradiance;
    default: throw std::out_of_range("CIE view " + std::to_string(View));
    }
}

TColourResults ComputeViewerColour(const TSpectrumFileContent &File) {
    TColourResults r;
    if (!File.CIEPresent) return r;
    // Each block has its own guard, so a failure in one does not keep the next from running.
    Guarded(DarkSubBlock, File, r);
    Guarded(TvRBlock, File, r);
    Guarded(AbsIrradBlock, File, r);
    return r;
}

TColourRanges ColourRangesOf(const TSpectrumFileContent &File) {
    // Filled by position: the order here must match the members of TColourRanges, since swapped
    // doubles would still compile.
    return {File.TvRRangeStart, File.TvRRangeEnd,     File.AbsRangeStart,
            File.AbsRangeEnd,   File.QuasiRangeStart, File.QuasiRangeEnd};
}

// Returns a reference into Values, so the caller must keep that object alive while using the grid.
const kv::TColorGrid &ViewSpectrum(const TColourResults &Values, int View) {
    switch (View) {
    case cvDarkSubtracted: return Values.DarkSubSpectrum;
    case cvTvR: return Values.TvRSpectrum;
    case cvAbsIrradiance: return Values.AbsIrradSpectrum;
    default: throw std::out_of_range("CIE view " + std::to_string(View));
    }
}

TViewChromaticity ViewChromaticity(const TColourResults &V, int View) {
    switch (View) {
    case cvDarkSubtracted: return {V.DarkSubX, V.DarkSubY, V.DarkSubU, V.DarkSubV};
    case cvTvR: return {V.TvRX, V.TvRY, V.TvRU, V.TvRV};
    case cvAbsIrradiance: return {V.AbsIrradX, V.AbsIrradY, V.AbsIrradU, V.AbsIrradV};
    default: throw std::out_of_range("CIE view " + std::to_string(View));
    }
}

std::optional<std::string> FileOffsetNote(const TSpectrumFileContent &File) {
    if (!File.Comments) return std::nullopt;
    // The first matching line wins; later offset notes are ignored.
    for (const std::string &line : *File.Comments)
        if (IsIrradianceOffsetNote(line)) return line;
    return std::nullopt;
}

QStringList CIEInfoLines(const TColourResults &V, int View, int UnitIndex,
                         const std::optional<std::string> &OffsetNote) {
    const auto g = [](double x) { return ColourText(x); };
    // Throws for an unknown view, so no partial list is returned.
    const TViewChromaticity c = ViewChromaticity(V, View);
    QStringList lines;
    // First, where it is seen before any value it concerns.
    if (View == cvAbsIrradiance && OffsetNote) lines << QString::fromStdString(*OffsetNote) << QString();
    lines << QStringList{
        "CIE 1931 Colorimetry Coordinates (x,y): ",
        "    x = " + g(c.X) + ";" + "    y = " + g(c.Y),
        "CIE 1976 Colorimetry Coordinates (u',v'):",
        "    u'= " + g(c.U) + ";" + "    v'= " + g(c.V),
    };
    if (View == cvTvR) {
        lines << "CIE 1976 UCS(L*,a*,b*):"
              << "    L* = " + g(V.TvRL) + ";" + "    a* = " + g(V.TvRA) + ";" + "    b* = " + g(V.TvRB)
              << "Standard Illuminants 1931 Colorimetry Coordinates(x,y):"
              << "    x = " + g(V.SourceX) + ";" + "    y = " + g(V.SourceY);
    } else if (View == cvAbsIrradiance) {
        lines << "CCT = " + g(V.CCT) << "Color Rendering Index: "
              << "    CRIa = " + g(V.Ra);
        // Labels count from 1 and the array from 0: Ri[0] is shown as CRI1.
        for (std::size_t n = 1; n <= V.Ri.size(); ++n) lines << "    CRI" + QString::number(n) + " = " + g(V.Ri[n - 1]);
        // The sign of the purity selects the label and is then dropped: -0.25 shows as CW with EP
        // = 0.25, while 0 also shows as CW.
        lines << "Dominant Wavelength(DW/CW) and Excitation Purity(EP): "
              << (V.Purity > 0 ? "    DW = " : "    CW = ") + g(V.DominantWavelength) + ";"
              << "    EP = " + g(std::abs(V.Purity)) << "Quasi-Mono Spectral quantities: "
              << "    Peak: " + g(V.PeakWavelength) + ";"
              << "    FWHM: " + g(V.FWHM) + ";"
              << "    CenterWavelength: " + g(V.CenterWavelength) + ";"
              << "    CentroidWavelength: " + g(V.CentroidWavelength)
              << "Total Irradiance = " +
                     WithUnit(g(V.Irradiance),
                              "(" + QString::fromUtf8(kv::IntegratedIrradianceUnitName(UnitIndex)) + ")")
              << "Total Illuminance = " + WithUnit(g(V.Illuminance), "(lx)");
    }
    return lines;
}

std::string SpectrumCsvText(const kv::TColorGrid &Spectrum) {
    std::string out;
    // A capacity estimate of 32 characters a row to save reallocations, not a limit.
    out.reserve(Spectrum.size() * 32);
    for (std::size_t k = 0; k < Spectrum.size(); ++k) {
        // Reverses GridIndex: entry k belongs to GridFirst + k nm. Rows read "wavelength,value",
        // without a header line.
        out += std::to_string(GridFirst + static_cast<int>(k));
        out += ',';
        out += kv::FormatScientific23(Spectrum[k]);
        out += kv::CrLf;
    }
    return out;
}

} // namespace lumeris
