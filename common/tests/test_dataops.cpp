#include "kv_assert.h"
#include "kv_dataops.h"
#include "kv_polyfit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Ramp(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
    return v;
}

// Runs f and returns the AssertionError it raises.
template <class F> AssertionError AssertionOf(F f) {
    try {
        f();
    } catch (const AssertionError &e) {
        return e;
    }
    ADD_FAILURE() << "no AssertionError";
    return AssertionError("none");
}

// --- small helpers -------------------------------------------------------------

TEST(ScalarHelpers, OrderPairsSwapOnlyWhenFirstIsLarger) {
    double a = 2, b = 1;
    OrderRealPair(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    OrderRealPair(a, b);
    EXPECT_EQ(a, 1);
    int i = 5, j = -3;
    OrderIntPair(i, j);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(j, 5);
}

TEST(ScalarHelpers, PowerN) {
    EXPECT_EQ(PowerN(0, 5), 1);
    EXPECT_EQ(PowerN(3, 2), 8);
    EXPECT_EQ(PowerN(-2, 2), 1);
    EXPECT_EQ(PowerN(1, 7), 7);
    EXPECT_EQ(PowerN(2, -0.5), 0.25);
}

TEST(ScalarHelpers, LinearInterpolate) {
    double y = -1;
    EXPECT_TRUE(LinearInterpolate(2, 10, 4, 20, 3, y));
    EXPECT_EQ(y, 15);
    EXPECT_TRUE(LinearInterpolate(2, 10, 4, 20, 6, y)); // extrapolates
    EXPECT_EQ(y, 30);
    y = -1;
    EXPECT_FALSE(LinearInterpolate(2, 10, 4, 20, 2, y));
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(LinearInterpolate(2, 10, 2, 20, 3, y));
    EXPECT_EQ(y, -1);
}

// --- binning -------------------------------------------------------------------

TEST(BinData, AveragesBlocksAndAShortLastBlock) {
    std::vector<TRealPoint> pts{{99, 99}}; // replaced, not appended to
    BinData(10, Ramp(10), 3, pts, true);
    ASSERT_EQ(pts.size(), 4u);
    const double xs[] = {0, 3, 6, 9}, ys[] = {1, 4, 7, 9};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(pts[k].X, xs[k]);
        EXPECT_EQ(pts[k].Y, ys[k]);
    }

    BinData(2048, Ramp(2048), 3, pts, true);
    ASSERT_EQ(pts.size(), 683u);
    EXPECT_EQ(pts.back().X, 2046);
    EXPECT_EQ(pts.back().Y, 2046.5);
}

TEST(BinData, SamplesWithoutAverage) {
    std::vector<double> data{5, 1, 1, 6, 1, 1, 7};
    std::vector<TRealPoint> pts;
    BinData(7, data, 3, pts, false);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[2].X, 6);
    EXPECT_EQ(pts[0].Y + pts[1].Y + pts[2].Y, 18);
    BinData(7, data, 1, pts, false);
    EXPECT_EQ(pts.size(), 7u);
    BinData(0, data, 2, pts, true);
    EXPECT_TRUE(pts.empty());
    BinData(7, data, 1000000000, pts, true); // one block, no index overflow
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].Y, 22.0 / 7);
}

TEST(BinData, RefusesBadIntervalAndCount) {
    std::vector<TRealPoint> pts;
    const auto data = Ramp(10);
    for (int interval : {0, -1}) {
        const AssertionError e = AssertionOf([&] { BinData(10, data, interval, pts, true); });
        EXPECT_EQ(e.Message(), "Interval value should be bigger than 0");
        EXPECT_NE(std::string(e.what()).find("dataops.cpp"), std::string::npos) << e.what();
    }
    EXPECT_THROW(BinData(11, data, 2, pts, true), std::out_of_range);
    EXPECT_THROW(BinData(-1, data, 2, pts, true), std::out_of_range);
}

TEST(BinDataRange, BlocksInsideTheRange) {
    std::vector<TRealPoint> pts;
    BinDataRange(Ramp(20), 3, 5, 12, pts, true);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].X, 5);
    EXPECT_EQ(pts[0].Y, 6);
    EXPECT_EQ(pts[1].Y, 9);
    EXPECT_EQ(pts[2].X, 11);
    EXPECT_EQ(pts[2].Y, 11.5);
    BinDataRange(Ramp(20), 4, 0, 19, pts, false);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[4].Y, 16);
}

TEST(BinDataRange, AssertsAndChecksTheRange) {
    std::vector<TRealPoint> pts;
    const auto data = Ramp(10);
    EXPECT_EQ(AssertionOf([&] { BinDataRange(data, 1, 5, 5, pts, false); }).Message(),
              "start index should be smaller than end index");
    EXPECT_EQ(AssertionOf([&] { BinDataRange(data, 0, 1, 5, pts, false); }).Message(),
              "Interval value should be bigger than 0");
    EXPECT_THROW(BinDataRange(data, 1, 2, 10, pts, false), std::out_of_range);
    EXPECT_THROW(BinDataRange(data, 1, -1, 5, pts, false), std::out_of_range);
}

// --- sorting -------------------------------------------------------------------

TEST(QuickSortReals, SortsTheGivenRange) {
    std::vector<double> a{3, 1, 2};
    QuickSortReals(a, 0, 2);
    EXPECT_EQ(a, (std::vector<double>{1, 2, 3}));

    std::vector<double> b{9, 5, 4, 3, 0};
    QuickSortReals(b, 1, 3);
    EXPECT_EQ(b, (std::vector<double>{9, 3, 4, 5, 0}));

    std::mt19937 gen(7);
    std::uniform_real_distribution<double> dist(-1000, 1000);
    std::vector<double> r(5000);
    for (double &v : r) v = std::round(dist(gen)); // plenty of duplicates
    std::vector<double> expected = r;
    std::sort(expected.begin(), expected.end());
    QuickSortReals(r, 0, static_cast<int>(r.size()) - 1);
    EXPECT_EQ(r, expected);
}

TEST(QuickSortReals, EqualValuesTerminateUnchanged) {
    std::vector<double> a(10000, 4.25);
    QuickSortReals(a, 0, 9999);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](double v) { return v == 4.25; }));
}

TEST(QuickSortReals, ChecksTheRangeOnlyWhenThereIsWork) {
    std::vector<double> a{2, 1};
    QuickSortReals(std::span<double>(), 0, -1);
    QuickSortReals(a, 5, 5);
    EXPECT_THROW(QuickSortReals(a, 0, 2), std::out_of_range);
    EXPECT_THROW(QuickSortReals(a, -1, 1), std::out_of_range);
    EXPECT_EQ(a, (std::vector<double>{2, 1}));
}

// --- peak centre ---------------------------------------------------------------

TEST(FindPeakCenter, TriangleGivesItsApexFromEitherSide) {
    std::vector<double> d(41, 0.0);
    for (int i = 10; i <= 30; ++i) d[static_cast<std::size_t>(i)] = 10 - std::abs(i - 20);
    for (int start : {20, 14, 27}) EXPECT_EQ(FindPeakCenter(start, d, 40), 20) << start;
}

TEST(FindPeakCenter, GaussianCentreRoundsToTheNearestPixel) {
    std::vector<double> d(200);
    for (int i = 0; i < 200; ++i)
        d[static_cast<std::size_t>(i)] = std::exp(-std::pow(i - 100.4, 2) / 18);
    EXPECT_EQ(FindPeakCenter(95, d, 199), 100);
    for (int i = 0; i < 200; ++i)
        d[static_cast<std::size_t>(i)] = std::exp(-std::pow(i - 100.7, 2) / 18);
    EXPECT_EQ(FindPeakCenter(105, d, 199), 101);
}

TEST(FindPeakCenter, MonotoneRiseGivesTheClimbedIndex) {
    EXPECT_EQ(FindPeakCenter(3, Ramp(30), 29), 29);
}

TEST(FindPeakCenter, FlanksAboveHalfHeightAreFittedWhole) {
    // Left flank 6, 8, 10 (pixel = 1 + (v - 6) / 2, 0.5 at half height 5),
    // right flank 10, 9, 8 (pixel = 3 + (10 - v), 8 at 5): centre 4.25.
    const std::vector<double> d{0, 6, 8, 10, 9, 8, 0};
    EXPECT_EQ(FindPeakCenter(3, d, 6), 4);
}

TEST(FindPeakCenter, UnsolvableFlankFitPropagates) {
    // The half-height crossing is at the top, whose neighbours are equal:
    // the three-point fit has two distinct values only.
    const std::vector<double> d{0, 1, 2, 10, 2, 1, 0};
    EXPECT_THROW(FindPeakCenter(3, d, 6), FitError);
}

TEST(FindPeakCenter, NeverReadsOutsideTheData) {
    const std::vector<double> d{0, 0, 0, 1, 10};
    // A top on the last pixel needs one beyond it for its left fit.
    EXPECT_THROW(FindPeakCenter(4, d, 4), std::out_of_range);
    EXPECT_THROW(FindPeakCenter(5, d, 4), std::out_of_range);
    EXPECT_THROW(FindPeakCenter(-1, d, 4), std::out_of_range);
    EXPECT_THROW(FindPeakCenter(0, d, 5), std::out_of_range);
}

// --- colour grid ---------------------------------------------------------------

TEST(HasPositiveValue, NeedsAValueAboveZero) {
    TColorGrid g{};
    EXPECT_FALSE(HasPositiveValue(g));
    g[100] = -1;
    g[200] = NaN;
    EXPECT_FALSE(HasPositiveValue(g));
    g[470] = 1e-300;
    EXPECT_TRUE(HasPositiveValue(g));
}

TWavCalibPara LinearPixelCal(double b0, double b1) {
    TWavCalibPara w{};
    w.Valid = 1;
    w.B[0] = b0;
    w.B[1] = b1;
    return w;
}

// i^2 + 1: curved, so interpolation shows, and never 0 like an empty slot.
std::vector<double> Squares(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = double(i) * i + 1;
    return v;
}

// A spectrum that is linear between pixels has the mean over each
// nanometre's band at the band's centre.
TEST(ResampleSpectrum, LinearSpectrumGivesItsValueAtEachWavelength) {
    std::vector<double> data(4000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = 3.0 * static_cast<double>(i) + 1;
    const auto at = [](double p) { return 3 * p + 1; };
    struct Case {
        const char *Name;
        double B0, B1;
    };
    for (const Case &c :
         {Case{"two pixels per nm", -600, 2}, Case{"half pixels", -600.5, 2},
          Case{"400 nm on pixel 17", -383, 1}, Case{"0.14 nm pixels", -2000, 1 / 0.14},
          Case{"pixels from red to blue", 1900, -2}}) {
        TColorGrid g{};
        ResampleSpectrum(data, 4000, LinearPixelCal(c.B0, c.B1), g);
        for (std::size_t k = 0; k < g.size(); ++k) {
            const double nm = 360.0 + static_cast<double>(k);
            if (std::min(c.B0 + c.B1 * (nm - 0.5), c.B0 + c.B1 * (nm + 0.5)) < 0)
                continue; // partly off the sensor: below
            EXPECT_NEAR(g[k], at(c.B0 + c.B1 * nm), 1e-9) << c.Name << " " << k;
        }
    }
}

// On a curve the mean over the band differs from the value at its centre:
// pixel values joined by straight lines, averaged over n-0.5..n+0.5 nm.
TEST(ResampleSpectrum, EachValueIsTheMeanOverItsNanometre) {
    const auto data = Squares(2048);
    TColorGrid g{};
    ResampleSpectrum(data, 2048, LinearPixelCal(-383, 1), g); // 400 nm on pixel 17
    EXPECT_DOUBLE_EQ(g[40], (data[16] + 6 * data[17] + data[18]) / 8);

    ResampleSpectrum(data, 2048, LinearPixelCal(-600, 2), g); // 360 nm on pixel 120, 830 on 1060
    EXPECT_DOUBLE_EQ(g[0], (data[119] + 2 * data[120] + data[121]) / 4);
    EXPECT_DOUBLE_EQ(g[470], (data[1059] + 2 * data[1060] + data[1061]) / 4);
}

// A smooth spectrum (a 2856 K Planckian radiator on 0.25 nm pixels) keeps
// its value at each whole nanometre, within 0.1 %.
TEST(ResampleSpectrum, SmoothSpectrumKeepsItsValueAtEachWavelength) {
    const auto planck = [](double nm) {
        return 1e15 / (std::pow(nm, 5) * std::expm1(1.4388e7 / (nm * 2856)));
    };
    std::vector<double> data(2400);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = planck(340 + 0.25 * static_cast<double>(i));
    TColorGrid g{};
    ResampleSpectrum(data, 2400, LinearPixelCal(-1360, 4), g);
    for (std::size_t k = 0; k < g.size(); ++k) {
        const double expected = planck(360.0 + static_cast<double>(k));
        EXPECT_NEAR(g[k], expected, 1e-3 * expected) << k;
    }
}

// A line 0.42 nm wide on 0.14 nm pixels, as a mercury lamp's lines are:
// wherever it falls between two whole nanometres, the grid holds all of its
// energy, and it holds it where the line is.
TEST(ResampleSpectrum, ALineNarrowerThanANanometreKeepsItsEnergy) {
    constexpr double Pitch = 0.14, First = 340;
    constexpr int Pixels = 4000;
    const double sigma = 0.42 / (2 * std::sqrt(2 * std::log(2.0)));
    const double area = 50 * sigma * std::sqrt(2 * std::acos(-1.0));
    for (int tenth = 0; tenth < 10; ++tenth) {
        const double centre = 546 + tenth / 10.0;
        std::vector<double> data(Pixels);
        for (std::size_t i = 0; i < data.size(); ++i) {
            const double nm = First + Pitch * static_cast<double>(i);
            data[i] = 50 * std::exp(-0.5 * std::pow((nm - centre) / sigma, 2));
        }
        TColorGrid g{};
        ResampleSpectrum(data, Pixels, LinearPixelCal(-First / Pitch, 1 / Pitch), g);
        double energy = 0;
        for (double v : g) energy += v; // 1 nm per grid value
        EXPECT_NEAR(energy, area, 1e-4 * area) << centre;
        const double near = g[186] + g[187]; // 546 and 547 nm
        EXPECT_GT(near, 0.9 * area) << centre;
    }
}

TEST(ResampleSpectrum, OutsideTheSensorIsZero) {
    const auto data = Squares(100);
    TColorGrid g;
    g.fill(-5);
    // Pixel 0 at 400 nm, pixel 99 at 499 nm.
    ResampleSpectrum(data, 100, LinearPixelCal(-400, 1), g);
    EXPECT_EQ(g[39], 0); // 398.5..399.5 nm lies below the first pixel
    // The sensor covers 400..400.5 nm of the 400 nm band: the mean over it.
    EXPECT_DOUBLE_EQ(g[40], data[0] + (data[1] - data[0]) / 4);
    EXPECT_DOUBLE_EQ(g[139], data[99] - (data[99] - data[98]) / 4);
    EXPECT_EQ(g[140], 0); // beyond the last pixel
    EXPECT_EQ(g[470], 0);

    // Pixel 0 at 399.3 nm: the 399 nm band holds what the sensor saw of it.
    ResampleSpectrum(data, 100, LinearPixelCal(-399.3, 1), g);
    EXPECT_EQ(g[38], 0);
    EXPECT_NEAR(g[39], data[0] + (data[1] - data[0]) / 10, 1e-12);

    TWavCalibPara nan = LinearPixelCal(NaN, 1);
    ResampleSpectrum(data, 100, nan, g);
    EXPECT_FALSE(HasPositiveValue(g));

    // A single pixel has no width: the value on it where it lies on the grid.
    ResampleSpectrum(data, 1, LinearPixelCal(-400, 1), g);
    EXPECT_EQ(g[40], data[0]);
    EXPECT_EQ(g[41], 0);
}

// A value that is not a number reaches the grid from every pixel that a
// band takes in, and from no other.
TEST(ResampleSpectrum, ValuesThatAreNotFiniteReachTheirBandsOnly) {
    // Pixel p at 350 + p / 4 nm: the bands take in pixels 38..1922.
    const TWavCalibPara cal = LinearPixelCal(-1400, 4);
    for (double bad : {NaN, std::numeric_limits<double>::infinity()}) {
        for (std::size_t p = 0; p < 2000; ++p) {
            std::vector<double> data(2000, 1000.0);
            data[p] = bad;
            TColorGrid g{};
            ResampleSpectrum(data, 2000, cal, g);
            const auto finite =
                std::count_if(g.begin(), g.end(), [](double v) { return std::isfinite(v); });
            if (p < 38 || p > 1922) {
                EXPECT_EQ(finite, 471) << p;
                EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](double v) { return v == 1000; }))
                    << p;
            } else {
                EXPECT_LT(finite, 471) << p;
            }
        }
    }
}

TEST(ResampleSpectrum, InvalidCalibrationLeavesTheGrid) {
    TWavCalibPara w = LinearPixelCal(-600, 2);
    w.Valid = 0;
    TColorGrid g;
    g.fill(7);
    ResampleSpectrum(Squares(2048), 2048, w, g);
    EXPECT_TRUE(std::all_of(g.begin(), g.end(), [](double v) { return v == 7; }));
}

TEST(ResampleSpectrum, PixelCountMustFitTheData) {
    TColorGrid g{};
    EXPECT_THROW(ResampleSpectrum(Squares(100), 101, LinearPixelCal(-400, 1), g),
                 std::out_of_range);
    EXPECT_THROW(ResampleSpectrum(Squares(100), -1, LinearPixelCal(-400, 1), g), std::out_of_range);
}

// --- peak parameters -----------------------------------------------------------

struct PeakOutputs {
    double peak = -1, fwhm = -1, centre = -1, centroid = -1;
};

int Peak(std::span<const double> v, std::span<const double> w, int from, int to, PeakOutputs &o,
         int digits = -3) {
    return CalcPeakParameters(v, w, from, to, o.peak, o.fwhm, o.centre, o.centroid, digits);
}

TEST(CalcPeakParameters, GaussianGivesAsymmetricEdges) {
    std::vector<double> v, w;
    for (int nm = 500; nm <= 600; ++nm) {
        w.push_back(nm);
        v.push_back(std::exp(-std::pow(nm - 550.0, 2) / (2 * 10.0 * 10.0)));
    }
    PeakOutputs o;
    ASSERT_EQ(Peak(v, w, 0, 100, o), 1);
    EXPECT_EQ(o.peak, 550);
    EXPECT_EQ(o.fwhm, 23); // 539 (first at or above half) to 562 (first at or below)
    EXPECT_EQ(o.centre, 550.5);
    EXPECT_EQ(o.centroid, 550);
}

// Lines of a lamp on a 1 nm grid from 400 nm: Gaussians of the given
// centre, height and sigma, added.
struct Line {
    double centre, height, sigma;
};
std::vector<double> Lines(std::initializer_list<Line> Of, int Count = 201) {
    std::vector<double> v(static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i)
        for (const Line &l : Of)
            v[static_cast<std::size_t>(i)] +=
                l.height * std::exp(-std::pow(400 + i - l.centre, 2) / (2 * l.sigma * l.sigma));
    return v;
}

TEST(CalcPeakParameters, WidthIsThatOfThePeakItself) {
    constexpr double Sigma = 2.3548; // FWHM of a Gaussian per sigma
    struct Case {
        const char *name;
        std::vector<double> values;
        int from, to;
        double peak, fwhm, centre;
        double tolerance; // 1 nm (a sample) for the Gaussians, 0 for exact cases
    };
    const Case cases[] = {
        {"single Gaussian", Lines({{550.3, 1, 4}}), 100, 200, 550, Sigma * 4, 550.3, 1},
        // The 546 nm line the brightest, the 435.8 nm line above its half.
        {"second line left above half", Lines({{546.07, 1, 2}, {435.83, 0.9, 2}}), 0, 200, 546,
         Sigma * 2, 546.07, 1},
        // The range ends on the top of a second line above half height.
        {"second line at the range end", Lines({{500, 1, 3}, {540, 0.8, 3}}), 60, 140, 500,
         Sigma * 3, 500, 1},
        {"second lines on both sides", Lines({{500, 1, 3}, {470, 0.7, 3}, {530, 0.7, 3}}), 50, 150,
         500, Sigma * 3, 500, 1},
        // Edges of the range where the peak does not fall to half height.
        {"peak at the range start", {9, 8, 6, 4, 2, 1}, 0, 5, 400, 3, 401.5, 0},
        {"peak at the range end", {1, 2, 6, 8, 9}, 0, 4, 404, 2, 403, 0},
        {"never down to half", {7, 8, 9, 8, 7}, 0, 4, 402, 4, 402, 0},
        // Ties move the peak to the plateau's last sample; the width is the
        // plateau's.
        {"flat top", {0, 1, 5, 5, 5, 5, 1, 0}, 0, 7, 405, 4, 404, 0},
        {"flat top beside a lower line", {0, 3, 4, 3, 1, 5, 5, 5, 1, 0}, 0, 9, 407, 3, 406.5, 0},
    };
    for (const Case &c : cases) {
        std::vector<double> w(c.values.size());
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = 400 + static_cast<double>(i);
        PeakOutputs o;
        ASSERT_EQ(Peak(c.values, w, c.from, c.to, o), 1) << c.name;
        EXPECT_EQ(o.peak, c.peak) << c.name;
        EXPECT_NEAR(o.fwhm, c.fwhm, c.tolerance) << c.name;
        EXPECT_NEAR(o.centre, c.centre, c.tolerance) << c.name;
    }
}

TEST(CalcPeakParameters, PeakTiesAndEdgesOfTheRange) {
    const std::vector<double> w{400.12345, 401.12345, 402.12345, 403.12345};
    PeakOutputs o;
    ASSERT_EQ(Peak(std::vector<double>{9, 1, 1, 1}, w, 0, 3, o), 1);
    EXPECT_EQ(o.peak, 400.123); // unique maximum at From, rounded
    ASSERT_EQ(Peak(std::vector<double>{1, 5, 5, 1}, w, 0, 3, o), 1);
    EXPECT_EQ(o.peak, 402.123); // a tie moves to the later index
    ASSERT_EQ(Peak(std::vector<double>{0, 7, 0, 0}, w, 1, 1, o), 1);
    EXPECT_EQ(o.fwhm, 0);
    EXPECT_EQ(o.centroid, 401.123);
    ASSERT_EQ(Peak(std::vector<double>{0, 7, 0, 0}, w, 1, 1, o, 0), 1);
    EXPECT_EQ(o.centre, 401);
}

TEST(CalcPeakParameters, FailureKeepsEarlierOutputsUnrounded) {
    // 2^-11 past whole nanometres: exact in binary, changed by rounding.
    constexpr double f = 1.0 / 2048;
    const std::vector<double> w{500 + f, 501 + f, 502 + f};
    PeakOutputs o;
    EXPECT_EQ(Peak(std::vector<double>{0, 0, 0}, w, 0, 2, o), -1);
    EXPECT_EQ(o.peak, 502 + f); // written, not rounded
    EXPECT_EQ(o.fwhm, 2);
    EXPECT_EQ(o.centre, 501 + f);
    EXPECT_EQ(o.centroid, -1); // the centroid's zero sum failed

    PeakOutputs d;
    EXPECT_EQ(Peak(std::vector<double>{1, 2, 1}, w, 0, 2, d, 40), -1);
    EXPECT_EQ(d.peak, 501 + f); // all four written, none rounded
    EXPECT_EQ(d.centroid, 501 + f);
}

TEST(CalcPeakParameters, BadRangesAndValuesWriteNothing) {
    const std::vector<double> v{1, 2, 3}, w{500, 501, 502};
    struct Case {
        std::vector<double> values, wavelengths;
        int from, to;
    };
    const Case cases[] = {
        {v, w, 2, 1},          {v, w, -1, 2},          {v, w, 0, 3},
        {v, {500, 501}, 0, 2}, {{1, NaN, 3}, w, 0, 2}, {v, {500, 501, NaN}, 0, 2},
    };
    for (const Case &c : cases) {
        PeakOutputs o;
        EXPECT_EQ(Peak(c.values, c.wavelengths, c.from, c.to, o), -1) << c.from << ' ' << c.to;
        EXPECT_EQ(o.peak, -1);
        EXPECT_EQ(o.fwhm, -1);
    }
}

} // namespace
} // namespace kv
