// The three smoothers against references computed here by other means: the
// moving mean, Savitzky-Golay weights from Gram polynomials (checked against
// the published tables), and a plain discrete Fourier transform.
#include "smoothing.h"

#include "kv_assert.h"
#include "kv_polyfit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace lumeris {
namespace {

using Vec = std::vector<double>;

// Uniform values between -Scale and Scale. The caller's fixed seed repeats the same data on each
// run, so a failure can be reproduced.
Vec RandomData(std::size_t N, unsigned Seed, double Scale = 1.0) {
    std::mt19937_64 rng(Seed);
    std::uniform_real_distribution<double> u(-Scale, Scale);
    Vec v(N);
    for (double &x : v) x = u(rng);
    return v;
}

// The in-place smoothers take the last index and not a count. Empty data gives -1, which they must
// accept.
int LastIndex(const Vec &V) { return static_cast<int>(V.size()) - 1; }

// Every value within Tol of the reference, scaled by the data's magnitude.
void ExpectNear(const Vec &Actual, const Vec &Expected, double Tol) {
    // The sizes have to match before the loop, which indexes both vectors. A failed ASSERT leaves
    // this helper but not the test that called it.
    ASSERT_EQ(Actual.size(), Expected.size());
    // Starting at 1 keeps the tolerance from shrinking to nothing for small data. For values up to
    // 1000 and a Tol of 1e-12, differences up to 1e-9 pass.
    double scale = 1.0;
    for (double x : Expected) scale = std::max(scale, std::fabs(x));
    for (std::size_t i = 0; i < Actual.size(); ++i) ASSERT_NEAR(Actual[i], Expected[i], Tol * scale) << "at " << i;
}

// The reference smoother: each output in h..N-1-h is Weights (2h + 1 of
// them) applied to the input; the edges and data shorter than the window
// stay as they are.
Vec Convolved(const Vec &In, const Vec &Weights) {
    const int h = static_cast<int>(Weights.size()) / 2;
    const int n = static_cast<int>(In.size());
    Vec out = In;
    // The loop does not run when the window is larger than the data: five weights give h = 2, and
    // with four values 2 + 2 < 4 is false. Reading from In and writing to out keeps smoothed
    // values out of later sums.
    for (int i = h; i + h < n; ++i) {
        long double s = 0;
        for (int j = -h; j <= h; ++j) s += static_cast<long double>(Weights[j + h]) * In[i + j];
        out[i] = static_cast<double>(s);
    }
    return out;
}

// ---- Box-car ------------------------------------------------------------

Vec MovingMean(const Vec &In, int Box) {
    // Integer division makes an even Box behave like the next odd one: 4 gives h = 2 and so a
    // window of 5, which is why the divisor is 2h + 1 and not Box.
    const int h = Box / 2;
    const int n = static_cast<int>(In.size());
    Vec out = In;
    for (int i = h; i + h < n; ++i) {
        long double s = 0;
        for (int j = i - h; j <= i + h; ++j) s += In[j];
        out[i] = static_cast<double>(s / (2 * h + 1));
    }
    return out;
}

TEST(BoxCarSmooth, IsTheMovingMeanOfTheInput) {
    // The sizes the settings allow run from 3 to 15; 1 and lengths around
    // the window show the edges and windows larger than the data.
    for (int box : {1, 3, 5, 9, 15}) {
        for (std::size_t n : {0u, 1u, 2u, 3u, 14u, 15u, 16u, 31u, 500u}) {
            SCOPED_TRACE(testing::Message() << "box " << box << ", " << n << " values");
            const Vec in = RandomData(n, 1000 * box + n, 1000.0);
            Vec out = in;
            BoxCarSmooth(out, LastIndex(out), box);
            ExpectNear(out, MovingMean(in, box), 1e-12);
            const int h = box / 2;
            // Smoothing needs at least 2h + 1 values. For a box of 15, h is 7: 14 values stay as
            // they are, and with 15 just index 7 changes. Edges are compared exactly, since they
            // must be copied and not recomputed.
            if (static_cast<int>(n) > 2 * h) {
                EXPECT_TRUE(std::equal(in.begin(), in.begin() + h, out.begin())) << "left edge";
                EXPECT_TRUE(std::equal(in.end() - h, in.end(), out.end() - h)) << "right edge";
            } else {
                EXPECT_EQ(out, in) << "window larger than the data";
            }
        }
    }
}

TEST(BoxCarSmooth, PeakStaysWherePlainMeanPutsIt) {
    // An in-place running sum would give [0, 1, 4/3, 4/9, 0].
    Vec v{0, 0, 3, 0, 0};
    // Each of the three full windows holds the 3 once, so each mean is 1. Reading back values
    // already smoothed would give (1 + 3 + 0) / 3 = 4/3 at the centre.
    BoxCarSmooth(v, 4, 3);
    EXPECT_THAT(v, testing::ElementsAre(0, 1, 1, 1, 0));
}

TEST(BoxCarSmooth, SmoothsOnlyUpToLast) {
    const Vec in = RandomData(40, 7);
    Vec out = in;
    // Index 29 closes the range, so the first 30 values are smoothed as if they were all the data.
    // Indices 28 and 29 therefore stay unchanged as the right edge, although more values follow.
    BoxCarSmooth(out, 29, 5);
    const Vec head(in.begin(), in.begin() + 30);
    const Vec expected = MovingMean(head, 5);
    ExpectNear(Vec(out.begin(), out.begin() + 30), expected, 1e-12);
    EXPECT_TRUE(std::equal(in.begin() + 30, in.end(), out.begin() + 30));
}

TEST(BoxCarSmooth, EvenSizeAveragesTheNextOddWindow) {
    const Vec in = RandomData(50, 11);
    Vec even = in, odd = in;
    BoxCarSmooth(even, LastIndex(even), 4);
    BoxCarSmooth(odd, LastIndex(odd), 5);
    EXPECT_EQ(even, odd);
}

// 10 is one past the last index of ten values. The final comparison shows that the checks come
// before the first write.
TEST(BoxCarSmooth, RefusesSizesAndRangesItCannotUse) {
    Vec v = RandomData(10, 3);
    const Vec in = v;
    EXPECT_THROW(BoxCarSmooth(v, 9, 0), std::invalid_argument);
    EXPECT_THROW(BoxCarSmooth(v, 9, -3), std::invalid_argument);
    EXPECT_THROW(BoxCarSmooth(v, 10, 3), std::out_of_range);
    EXPECT_EQ(v, in);
}

// ---- Savitzky-Golay ------------------------------------------------------------

// Gram polynomial P_k^m(i) on the points -m..m (Gorry, Anal. Chem. 62 (1990)
// 570-573, eq. 8 without derivatives).
long double Gram(int k, int m, int i) {
    // These two values start the recursion. For k = 1 the factor b is zero and a is 1/m, so the
    // polynomial is i/m. k must not exceed 2m, because the denominator becomes zero at 2m + 1.
    if (k <= 0) return k == 0 ? 1.0L : 0.0L;
    const long double a = (4.0L * k - 2) / (k * (2.0L * m - k + 1));
    const long double b = ((k - 1.0L) * (2.0L * m + k)) / (k * (2.0L * m - k + 1));
    return a * i * Gram(k - 1, m, i) - b * Gram(k - 2, m, i);
}

// (a)(a-1)...(a-b+1)
long double GenFact(int a, int b) {
    // For b = 0 the loop is empty and the product is 1. GenFact(4, 2) is 3 * 4 = 12.
    long double f = 1;
    for (int j = a - b + 1; j <= a; ++j) f *= j;
    return f;
}

// The least-squares smoothing weights at the centre of 2m + 1 points for
// degree n, from the orthogonal Gram polynomials: no normal equations.
Vec GramWeights(int Points, int Degree) {
    // For 5 points and degree 2 the centre weight is 1/5 from k = 0, nothing from k = 1 and 5 * 12
    // / 210 = 2/7 from k = 2, together 17/35. Odd polynomials are zero at the centre, so degrees 2
    // and 3 give the same weights.
    const int m = Points / 2;
    Vec w(static_cast<std::size_t>(2 * m + 1));
    for (int i = -m; i <= m; ++i) {
        long double s = 0;
        for (int k = 0; k <= Degree; ++k)
            s += (2.0L * k + 1) * GenFact(2 * m, k) / GenFact(2 * m + k + 1, k + 1) * Gram(k, m, i) * Gram(k, m, 0);
        w[static_cast<std::size_t>(i + m)] = static_cast<double>(s);
    }
    return w;
}

// Checks the reference itself, because the comparison with the smoother below is worth no more
// than these weights. A weight is its numerator over Norm; for 5 points and degree 2 the
// numerators add up to 35, so a constant signal is kept.
TEST(SavitzkyGolayReference, GramWeightsMatchThePublishedTables) {
    // Savitzky and Golay 1964, with the corrections of Steinier et al. 1972.
    struct Table {
        int Points, Degree;
        std::vector<int> Numerators;
        int Norm;
    };
    const Table tables[] = {
        {5, 2, {-3, 12, 17, 12, -3}, 35},
        {7, 2, {-2, 3, 6, 7, 6, 3, -2}, 21},
        {9, 2, {-21, 14, 39, 54, 59, 54, 39, 14, -21}, 231},
        {7, 4, {5, -30, 75, 131, 75, -30, 5}, 231},
        {9, 4, {15, -55, 30, 135, 179, 135, 30, -55, 15}, 429},
    };
    for (const Table &t : tables) {
        const Vec w = GramWeights(t.Points, t.Degree);
        for (std::size_t j = 0; j < w.size(); ++j)
            EXPECT_NEAR(w[j], static_cast<double>(t.Numerators[j]) / t.Norm, 1e-15)
                << t.Points << "/" << t.Degree << " weight " << j;
    }
}

TEST(SavitzkyGolaySmooth, MatchesTheLeastSquaresWeights) {
    struct Case {
        int Points, Degree;
    };
    // The settings' limits: 3..15 points, degree 2..min(points - 1, 5).
    const Case cases[] = {{3, 2}, {5, 2}, {5, 3}, {5, 4}, {7, 4}, {9, 5}, {11, 3}, {15, 2}, {15, 5}};
    for (const Case &c : cases) {
        const auto window = static_cast<std::size_t>(c.Points);
        // The lengths go around the window: one value short of it nothing may change, and at
        // exactly the window there is a single centre to compute. Where the degree is points - 1,
        // as in 3/2 and 5/4, the fit passes through all its points and gives the data back.
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, window - 1, window, std::size_t{40}, std::size_t{777}}) {
            SCOPED_TRACE(testing::Message() << c.Points << " points, degree " << c.Degree << ", " << n << " values");
            const Vec in = RandomData(n, 31 * c.Points + c.Degree + n, 1000.0);
            Vec out = in;
            SavitzkyGolaySmooth(out, LastIndex(out), c.Points, c.Degree);
            ExpectNear(out, Convolved(in, GramWeights(c.Points, c.Degree)), 1e-12);
            if (n < window) {
                EXPECT_EQ(out, in);
            }
        }
    }
}

// A least-squares fit reproduces a polynomial of its own degree or lower, so the output must equal
// the input. The edges are left alone, which allows the whole vector to be compared.
TEST(SavitzkyGolaySmooth, KeepsPolynomialsUpToItsDegree) {
    const int n = 60;
    Vec square(n), cubic(n), quintic(n);
    for (int i = 0; i < n; ++i) {
        const double x = i;
        square[i] = x * x;
        cubic[i] = 2 - 3 * x + 0.5 * x * x - 0.01 * x * x * x;
        // Centring on 30 and scaling by 1e-6 keeps the fifth power small, 24.3 at most in size, so
        // rounding does not hide an error.
        quintic[i] = 1e-6 * std::pow(x - 30, 5) + x;
    }
    struct Case {
        const Vec *Data;
        int Points, Degree;
    };
    for (const Case &c : {Case{&square, 5, 2}, Case{&cubic, 7, 3}, Case{&quintic, 15, 5}, Case{&square, 3, 2}}) {
        Vec out = *c.Data;
        SavitzkyGolaySmooth(out, n - 1, c.Points, c.Degree);
        ExpectNear(out, *c.Data, 1e-12);
    }
}

// A fit needs more points than its degree: 3 points cannot carry degree 3, nor 5 points degree 7.
// An empty window and a last index past the end fail with other exception types. One comparison at
// the end covers all four calls.
TEST(SavitzkyGolaySmooth, DegreeTheWindowCannotCarryFailsBeforeChangingData) {
    Vec v = RandomData(20, 5);
    const Vec in = v;
    EXPECT_THROW(SavitzkyGolaySmooth(v, 19, 3, 3), kv::FitError);
    EXPECT_THROW(SavitzkyGolaySmooth(v, 19, 5, 7), kv::FitError);
    EXPECT_THROW(SavitzkyGolaySmooth(v, 19, 0, 2), std::invalid_argument);
    EXPECT_THROW(SavitzkyGolaySmooth(v, 20, 5, 2), std::out_of_range);
    EXPECT_EQ(v, in);
}

// ---- FFT ------------------------------------------------------------------

std::vector<std::complex<double>> Dft(const Vec &X) {
    const std::size_t n = X.size();
    // For real input the remaining bins are complex conjugates of these, so n / 2 + 1 of them
    // describe the whole spectrum.
    std::vector<std::complex<double>> c(n / 2 + 1);
    for (std::size_t k = 0; k < c.size(); ++k) {
        std::complex<long double> s = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // The phase repeats after n steps, so reducing k * j modulo n leaves the value
            // unchanged and keeps the angle small, where cosine and sine lose less precision.
            const long double phase =
                -2.0L * std::numbers::pi_v<long double> * static_cast<long double>((k * j) % n) / n;
            s += static_cast<long double>(X[j]) * std::complex<long double>(std::cos(phase), std::sin(phase));
        }
        c[k] = {static_cast<double>(s.real()), static_cast<double>(s.imag())};
    }
    return c;
}

// Even, odd and prime lengths, and the largest sensor's frame.
const std::size_t FftLengths[] = {1, 2, 3, 64, 255, 257, 1000, 2053, 3648};

// With nothing removed, the forward and inverse transforms must cancel, including their scaling,
// for even, odd and prime lengths alike.
TEST(FFTSmooth, LevelZeroReturnsTheInput) {
    for (std::size_t n : FftLengths) {
        SCOPED_TRACE(testing::Message() << n << " values");
        const Vec in = RandomData(n, n);
        Vec out;
        FFTSmooth(in, 0, out);
        ExpectNear(out, in, 1e-12);
    }
}

TEST(FFTSmooth, HigherLevelsRemoveWiderTopBands) {
    for (std::size_t n : {64u, 65u, 257u, 1000u}) {
        const Vec in = RandomData(n, 77 + n);
        const auto original = Dft(in);
        const std::size_t bins = n / 2 + 1;
        std::size_t lastKept = bins;
        for (int level : {1, 5, 10, 25, 49, 50, 51, 75, 90, 99, 100}) {
            SCOPED_TRACE(testing::Message() << n << " values, level " << level);
            Vec out;
            FFTSmooth(in, level, out);
            ASSERT_EQ(out.size(), n);
            // The integer division rounds the number of cleared bins down. 64 values have 33 bins:
            // level 10 clears 330 / 100 = 3 and keeps 30, while level 1 clears none. Level 100
            // keeps no bin at all.
            const std::size_t kept = bins - bins * level / 100;
            EXPECT_LE(kept, lastKept);
            lastKept = kept;
            const auto smoothed = Dft(out);
            // Each bin is a sum over n values, so the tolerance grows with the length.
            const double tol = 1e-10 * static_cast<double>(n);
            for (std::size_t k = 0; k < bins; ++k) {
                if (k < kept)
                    ASSERT_LT(std::abs(smoothed[k] - original[k]), tol) << "kept bin " << k;
                else
                    ASSERT_LT(std::abs(smoothed[k]), tol) << "cleared bin " << k;
            }
        }
    }
}

// 3648 values have 1825 bins, so one level is worth 18.25 of them and each step clears at least 18
// more. Random data has content in all bands, so the output must move each time. A short frame
// would not do: with 33 bins some levels clear the same number.
TEST(FFTSmooth, EveryLevelChangesAFullFrame) {
    const Vec in = RandomData(3648, 9);
    Vec previous = in;
    for (int level = 1; level <= 99; ++level) {
        Vec out;
        FFTSmooth(in, level, out);
        double change = 0;
        for (std::size_t i = 0; i < in.size(); ++i) change = std::max(change, std::fabs(out[i] - previous[i]));
        EXPECT_GT(change, 1e-6) << "level " << level;
        previous = out;
    }
}

// Full level must give exact zeros, not values near zero. Empty input returns without touching the
// result, so a caller keeps what the vector held before.
TEST(FFTSmooth, FullLevelGivesZerosAndEmptyInputLeavesTheResult) {
    for (std::size_t n : {1u, 2u, 7u, 3648u}) {
        Vec out;
        FFTSmooth(RandomData(n, 4), 100, out);
        EXPECT_EQ(out.size(), n);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double x) { return x == 0.0; }));
    }
    Vec kept{1, 2, 3};
    FFTSmooth(Vec{}, 50, kept);
    EXPECT_THAT(kept, testing::ElementsAre(1, 2, 3));
}

TEST(FFTSmooth, LevelAbove100IsAnAssertionFailure) {
    Vec kept{1, 2, 3};
    // Written out by hand because the message is compared too. FAIL records the failure and
    // returns from the test, so a call that does not throw cannot pass.
    try {
        FFTSmooth(RandomData(16, 1), 101, kept);
        FAIL() << "no exception";
    } catch (const kv::AssertionError &e) {
        EXPECT_EQ(e.Message(), "Error in Parameter FFTLevel, value too big");
    }
    EXPECT_THAT(kept, testing::ElementsAre(1, 2, 3));
}

// ---- A line spectrum --------------------------------------------------------------

// Gaussian lines on a dark level with seeded noise, as the largest sensor
// gives them.
struct LineSpectrum {
    // The centres lie between pixels, so a method has to keep the position within a pixel and not
    // just the highest one.
    std::vector<double> Centres{400.3, 911.7, 1500.45, 2222.2, 3000.85};
    Vec Data;

    LineSpectrum() : Data(3648) {
        std::mt19937_64 rng(2024);
        std::normal_distribution<double> noise(0.0, 40.0);
        for (std::size_t i = 0; i < Data.size(); ++i) {
            double v = 500.0;
            for (double c : Centres) {
                // The divisor is the standard deviation in pixels. A Gaussian is about 2.355 times
                // that wide at half height, here 7 pixels.
                const double d = (static_cast<double>(i) - c) / 3.0;
                v += 20000.0 * std::exp(-0.5 * d * d);
            }
            Data[i] = v + noise(rng);
        }
    }
};

// The centroid above the dark level over 12 pixels either side of the
// highest pixel near Guess.
double LineCentre(const Vec &Data, double Guess) {
    // The search reaches 20 pixels from Guess and the sum 12 more, so Guess must lie at least 32
    // pixels inside the data; there is no range check.
    const int g = static_cast<int>(std::lround(Guess));
    int top = g - 20;
    for (int i = g - 20; i <= g + 20; ++i)
        if (Data[i] > Data[top]) top = i;
    // The dark level has to come off first. Over 25 pixels it adds 12,500 against about 150,000
    // from a line, and being even across the window it would pull the centroid towards the middle
    // pixel. Twelve pixels are four standard deviations, so nearly all of the line is inside.
    double sum = 0, moment = 0;
    for (int i = top - 12; i <= top + 12; ++i) {
        sum += Data[i] - 500.0;
        moment += (Data[i] - 500.0) * i;
    }
    return moment / sum;
}

// Lines 7 pixels wide at half height; the FFT levels keep down to a tenth of
// the spectrum (periods down to 20 pixels), beyond which the lines melt.
TEST(Smoothing, LineCentresStayWithinAFifthOfAPixel) {
    const LineSpectrum s;
    struct Method {
        const char *Name;
        std::function<Vec(const Vec &)> Run;
    };
    // Gives the in-place smoothers the same form as FFTSmooth's wrappers. Copying the input lets
    // each method start from the unsmoothed spectrum. The inner lambda captures Smooth by value
    // because it outlives this call.
    const auto inPlace = [](auto Smooth) {
        return [Smooth](const Vec &In) {
            Vec v = In;
            Smooth(v);
            return v;
        };
    };
    const Method methods[] = {
        {"box car 15", inPlace([](Vec &v) { BoxCarSmooth(v, LastIndex(v), 15); })},
        {"box car 5", inPlace([](Vec &v) { BoxCarSmooth(v, LastIndex(v), 5); })},
        {"Savitzky-Golay 15/2", inPlace([](Vec &v) { SavitzkyGolaySmooth(v, LastIndex(v), 15, 2); })},
        {"Savitzky-Golay 15/5", inPlace([](Vec &v) { SavitzkyGolaySmooth(v, LastIndex(v), 15, 5); })},
        {"Savitzky-Golay 7/3", inPlace([](Vec &v) { SavitzkyGolaySmooth(v, LastIndex(v), 7, 3); })},
        {"FFT 50",
         [](const Vec &In) {
             Vec r;
             FFTSmooth(In, 50, r);
             return r;
         }},
        {"FFT 80",
         [](const Vec &In) {
             Vec r;
             FFTSmooth(In, 80, r);
             return r;
         }},
        {"FFT 90",
         [](const Vec &In) {
             Vec r;
             FFTSmooth(In, 90, r);
             return r;
         }},
    };
    for (const Method &m : methods) {
        const Vec out = m.Run(s.Data);
        // The true centre also serves as the guess, and the allowed 0.2 covers the noise as well
        // as the shift from smoothing.
        for (double c : s.Centres) EXPECT_NEAR(LineCentre(out, c), c, 0.2) << m.Name << ", line at " << c;
    }
}

} // namespace
} // namespace lumeris
