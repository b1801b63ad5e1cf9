/*
 * Checks the numeric code from the bottom up: the linear solver and the power table, then
 * polynomial least-squares fits, then the polynomials that turn pixels into wavelengths and back.
 * The layers report trouble differently. The solver returns 1.0 for solved and 0.0 for a pivot
 * that is too small, the fit throws FitError for data without a solution, and arguments outside
 * the matrix raise std::invalid_argument in both. Converting a wavelength to a pixel does not fail
 * but clamps its result.
 */
#include "kv_datatypes.h"
#include "kv_polyfit.h"
#include "kv_wavcal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// --- Gauss elimination and power table --------------------------------------

TEST(GaussSolve, PivotAtEpsIsAcceptedBelowIsRefused) {
    constexpr double Eps = 1e-15;
    struct Case {
        double pivot;
        double result;
    };
    // The limit is inclusive and applies to the magnitude, so both 1e-15 and -1e-15 pass, while
    // the next double towards zero is refused. NaN fails every comparison, so a test written as
    // "smaller than Eps" would let it through.
    const Case cases[] = {
        {Eps, 1.0}, {-Eps, 1.0}, {std::nextafter(Eps, 0.0), 0.0}, {0.0, 0.0}, {NaN, 0.0}};
    for (const Case &c : cases) {
        // The small pivot is met in the first elimination step, and again as
        // the last one.
        TPolyMatrix A{};
        TPolyVector b{}, x{};
        A[0][0] = c.pivot;
        A[1][1] = 1;
        // The right side is scaled with the pivot so that the solution stays near one: 2e-15 /
        // 1e-15 = 2, or -2 for the negative pivot.
        b[0] = 2 * Eps;
        b[1] = 3;
        EXPECT_EQ(GaussSolve(2, A, b, Eps, x), c.result) << c.pivot;
        // The solution is checked only when the solver reports success.
        if (c.result == 1.0) {
            EXPECT_DOUBLE_EQ(x[0], 2 * Eps / c.pivot);
            EXPECT_EQ(x[1], 3);
        }
        TPolyMatrix B{};
        TPolyVector d{}, y{};
        B[0][0] = 1;
        // Here the first step succeeds with pivot 1 and the small one is left for last, where no
        // further row is eliminated. The check must cover that position too, because back
        // substitution divides by it.
        B[1][1] = c.pivot;
        EXPECT_EQ(GaussSolve(2, B, d, Eps, y), c.result) << c.pivot;
    }
}

TEST(GaussSolve, SwapsRowsForTheLargestPivot) {
    // The first column's largest entry is in the last row; without pivoting
    // the zero at A[0][0] would stop the elimination.
    TPolyMatrix A{};
    // Column one holds 0, 1 and 4, so the third row has to move to the top, and its right side
    // with it.
    A[0] = {0, 2, 1};
    A[1] = {1, 1, 1};
    A[2] = {4, 1, -1};
    TPolyVector b{7, 6, 3}; // x = (1, 2, 3)
    TPolyVector x{};
    ASSERT_EQ(GaussSolve(3, A, b, 1e-15, x), 1.0);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], 2, 1e-14);
    EXPECT_NEAR(x[2], 3, 1e-14);
}

// A wrong count is the caller's mistake and throws, unlike a matrix without a solution, which
// gives 0.0.
TEST(GaussSolve, RefusesUnknownCountsOutsideTheMatrix) {
    TPolyMatrix A{};
    TPolyVector b{}, x{};
    EXPECT_THROW(GaussSolve(0, A, b, 1e-15, x), std::invalid_argument);
    EXPECT_THROW(GaussSolve(21, A, b, 1e-15, x), std::invalid_argument);
}

TEST(PowerTable, FillsPowersAndAlwaysSetsTheFirst) {
    std::vector<double> p(4, -1);
    PowerTable(4, p, 2);
    EXPECT_EQ(p, (std::vector<double>{1, 2, 4, 8}));
    std::vector<double> q(2, -1);
    // With a count of 0 the first entry is still set to 1, the zeroth power, and the second keeps
    // its -1. The table therefore needs room for at least one entry.
    PowerTable(0, q, 5);
    EXPECT_EQ(q, (std::vector<double>{1, -1}));
    // Three powers do not fit into two entries; the size is checked instead of writing past the
    // end.
    EXPECT_THROW(PowerTable(3, std::span<double>(q), 2.0), std::out_of_range);
}

// --- the fit -----------------------------------------------------------------

TEST(FitPolynomial, FitsALineExactly) {
    // The points lie on y = 2 + 3x, so the coefficients come out lowest power first as 2 and 3.
    const std::vector<double> x{1, 2, 3}, y{5, 8, 11};
    const TPolyCoefs two = FitPolynomial(3, 2, x, y);
    EXPECT_NEAR(two[0], 2, 1e-12);
    EXPECT_NEAR(two[1], 3, 1e-12);
    // Coefficients beyond the requested terms are zero, so the whole array can be evaluated
    // without knowing how many terms were fitted.
    for (int k = 2; k < MaxPolyTerms; ++k) EXPECT_EQ(two[static_cast<std::size_t>(k)], 0) << k;

    // With a third term the same points must give a square coefficient of zero. The bounds for the
    // first two are wider here because the larger system loses more digits.
    const TPolyCoefs three = FitPolynomial(3, 3, x, y);
    EXPECT_NEAR(three[0], 2, 1e-11);
    EXPECT_NEAR(three[1], 3, 1e-11);
    EXPECT_NEAR(three[2], 0, 1e-12);
}

TEST(FitPolynomial, UsesOnlyTheFirstNPoints) {
    // The fourth point is far off the line and would show at once in the coefficients if it were
    // used.
    const std::vector<double> x{1, 2, 3, 100}, y{5, 8, 11, -1e6};
    const TPolyCoefs c = FitPolynomial(3, 2, x, y);
    EXPECT_NEAR(c[0], 2, 1e-12);
    EXPECT_NEAR(c[1], 3, 1e-12);
}

TEST(FitPolynomial, UnsolvableEquationsRaiseTheUserMessage) {
    // Both points have x = 4, so the normal matrix is {2, 8; 8, 32} with determinant 64 - 64 = 0,
    // and no single line is determined.
    const std::vector<double> x{4, 4}, y{1, 2};
    try {
        FitPolynomial(2, 2, x, y);
        FAIL() << "no FitError";
    } catch (const FitError &e) {
        EXPECT_STREQ(e.what(), "Can Not Process Fitting");
    }
    // Fewer distinct x than terms.
    const std::vector<double> x3{1, 2, 1, 2}, y3{1, 2, 3, 4};
    EXPECT_THROW(FitPolynomial(4, 3, x3, y3), FitError);
    // A value that is not a number never comes out as coefficients.
    const std::vector<double> xn{1, NaN, 3}, yn{1, 2, 3};
    EXPECT_THROW(FitPolynomial(3, 2, xn, yn), FitError);
    // An infinite y leaves the matrix sound and spoils only the right side, so the pivot check
    // alone cannot catch it.
    const std::vector<double> yi{1, Inf, 3};
    EXPECT_THROW(FitPolynomial(3, 2, std::vector<double>{1, 2, 3}, yi), FitError);
}

TEST(FitPolynomial, RefusesArgumentsOutsideItsMatrix) {
    const std::vector<double> x(30, 1.0), y(30, 1.0);
    struct Case {
        int points, terms;
        std::size_t xs, ys;
    };
    // Each row breaks one rule: terms below 1 or above the limit, no points or a negative count,
    // and spans of 9 values for 10 points. The row with 21 terms has 25 points, so too few points
    // cannot be the reason for its refusal.
    const Case cases[] = {
        {3, 0, 30, 30},  {25, 21, 30, 30}, {3, -1, 30, 30}, {0, 2, 30, 30},
        {-5, 2, 30, 30}, {10, 2, 9, 30},   {10, 2, 30, 9},
    };
    for (const Case &c : cases) {
        EXPECT_THROW(
            FitPolynomial(c.points, c.terms, std::span(x).first(c.xs), std::span(y).first(c.ys)),
            std::invalid_argument)
            << c.points << ' ' << c.terms << ' ' << c.xs << ' ' << c.ys;
    }
}

TEST(FitPolynomial, RecoversAWavelengthCubicOverASensorLine) {
    const double a[4] = {340, 0.2, -1e-5, 1e-9};
    std::vector<double> x, y;
    for (int i = 0; i < 30; ++i) {
        // Spreads 30 points evenly from pixel 0 to 3647, with i = 29 landing on the end.
        const double p = i * 3647.0 / 29;
        x.push_back(p);
        y.push_back(WavPolynomial(a, p));
    }
    const TPolyCoefs c = FitPolynomial(30, 4, x, y);
    // The bound is relative to each coefficient, as they span eleven orders of magnitude; for 1e-9
    // it allows an error of only 1e-21.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(c[static_cast<std::size_t>(k)], a[k], std::fabs(a[k]) * 1e-12) << k;
}

// NIST StRD linear least-squares reference data sets, with their certified
// coefficients (https://www.itl.nist.gov/div898/strd/lls/lls.shtml).
// Normal equations square the condition number; solved in extended
// precision they still hold the bounds below (in plain doubles Wampler1
// would miss them by four digits).

TEST(FitPolynomial, MatchesNistPontius) {
    const double y[40] = {.11019,  .21956,  .32949,  .43899,  .54803,  .65694,  .76562,  .87487,
                          .98292,  1.09146, 1.20001, 1.30822, 1.41599, 1.52399, 1.63194, 1.73947,
                          1.84646, 1.95392, 2.06128, 2.16844, .11052,  .22018,  .32939,  .43886,
                          .54798,  .65739,  .76596,  .87474,  .98300,  1.09150, 1.20004, 1.30818,
                          1.41613, 1.52408, 1.63159, 1.73965, 1.84696, 1.95445, 2.06177, 2.16829};
    std::vector<double> x;
    // Two runs over the same 20 loads, 150000 to 3000000, in the order of the readings in y.
    for (int run = 0; run < 2; ++run)
        for (int i = 1; i <= 20; ++i) x.push_back(150000.0 * i);
    const double certified[3] = {0.673565789473684E-03, 0.732059160401003E-06,
                                 -0.316081871345029E-14};
    const TPolyCoefs c = FitPolynomial(40, 3, x, y);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[static_cast<std::size_t>(k)], certified[k], std::fabs(certified[k]) * 1e-12)
            << k;
}

TEST(FitPolynomial, MatchesNistWampler1) {
    // y = 1 + x + x^2 + x^3 + x^4 + x^5, x = 0..20; every certified B is 1.
    std::vector<double> x, y;
    for (int i = 0; i <= 20; ++i) {
        const double v = i;
        x.push_back(v);
        // Every sum is a whole number that a double holds exactly, 3368421 at x = 20, so errors in
        // the result come from the fit and not from its input.
        y.push_back(1 + v + v * v + v * v * v + v * v * v * v + v * v * v * v * v);
    }
    const TPolyCoefs c = FitPolynomial(21, 6, x, y);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(c[static_cast<std::size_t>(k)], 1.0, 1e-9) << k;
}

// --- wavelength polynomials --------------------------------------------------

TWavCalibPara PixelCubic(double b0, double b1 = 0) {
    // Unset coefficients are zero, so the pixel is b0 + b1 * wavelength; with b1 left out it is b0
    // at any wavelength.
    TWavCalibPara w{};
    w.B[0] = b0;
    w.B[1] = b1;
    return w;
}

TEST(WavelengthPolynomials, WavelengthToPixelRoundsHalvesToEvenAndClamps) {
    struct Case {
        TWavCalibPara cal;
        double wavelength;
        int pixel;
    };
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. Results below 0 and NaN give pixel
    // 0, and results too large for an int give INT_MAX. The limits must be applied before the
    // conversion, since converting a double outside the range of int is undefined in C++.
    const Case cases[] = {
        {PixelCubic(2.5), 500, 2},
        {PixelCubic(3.5), 500, 4},
        {PixelCubic(0, 0.5), 5, 2}, // 2.5 from the linear term
        {PixelCubic(-0.4), 500, 0},
        {PixelCubic(-1e6), 500, 0},
        {PixelCubic(NaN), 500, 0},
        {PixelCubic(-Inf), 500, 0},
        {PixelCubic(1e12), 500, INT_MAX},
        {PixelCubic(Inf), 500, INT_MAX},
        {PixelCubic(2147483646.4), 500, 2147483646},
        {PixelCubic(2147483647.0), 500, INT_MAX},
        {PixelCubic(0, 1), NaN, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WavelengthToPixel(c.cal, c.wavelength), c.pixel)
            << c.cal.B[0] << ' ' << c.wavelength;
}

// The two directions differ: a negative pixel becomes 0, while a negative wavelength comes back as
// -1.
TEST(WavelengthPolynomials, NegativeValuesAreClampedOrFlagged) {
    EXPECT_EQ(WavelengthToPixelReal(PixelCubic(-3), 500), 0.0);
    // -600 + 2 * 400.25 = 200.5; a positive result keeps its fraction in the real form.
    EXPECT_EQ(WavelengthToPixelReal(PixelCubic(-600, 2), 400.25), 200.5);
    TWavCalibPara w{};
    w.A[0] = 10;
    w.A[1] = -1;
    EXPECT_EQ(PixelToWavelength(11, w), -1.0);
    EXPECT_EQ(PixelToWavelength(4, w), 6.0);
}

TEST(WavelengthPolynomials, EvaluateAllFourTerms) {
    TWavCalibPara w{};
    const double a[4] = {300, 0.5, 1e-4, 1e-8};
    std::copy(a, a + 4, w.A);
    std::copy(a, a + 4, w.B);
    // 300 + 50 + 1 + 0.01 = 351.01, so each of the four terms shows in the sum and a missing one
    // could not go unnoticed.
    EXPECT_DOUBLE_EQ(PixelToWavelength(100, w), 351.01);
    EXPECT_DOUBLE_EQ(WavelengthToPixelReal(w, 100), 351.01);
    EXPECT_EQ(WavelengthToPixel(w, 100), 351);
}

// Without a calibration both directions are the constant 1, whatever goes in.
TEST(WavelengthPolynomials, UncalibratedMapsEverythingToOne) {
    for (int pixel : {0, 1, 100, 3647})
        EXPECT_EQ(PixelToWavelength(pixel, UncalibratedWavCal), 1.0);
    for (double nm : {0.0, 360.0, 1000.0}) {
        EXPECT_EQ(WavelengthToPixelReal(UncalibratedWavCal, nm), 1.0);
        EXPECT_EQ(WavelengthToPixel(UncalibratedWavCal, nm), 1);
    }
}

} // namespace
} // namespace kv
