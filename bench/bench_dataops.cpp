// Spectrum operations on one sensor line (3648 pixels), as the display and
// the colour results run them per frame, and the largest fit the
// calibration tools ask for.
#include "kv_dataops.h"
#include "kv_polyfit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Pixels = 3648;

// An emission-line spectrum over a 340..1020 nm sensor.
struct Line {
    Line() {
        cal.Valid = 1;
        // 340 nm + 0.2 nm per pixel, and its inverse.
        cal.A[0] = 340;
        cal.A[1] = 0.2;
        cal.B[0] = -1700;
        cal.B[1] = 5;
        for (int i = 0; i < Pixels; ++i) {
            const double nm = cal.A[0] + cal.A[1] * i;
            wavelengths.push_back(nm);
            counts.push_back(1000 + 30000 * std::exp(-std::pow(nm - 546.1, 2) / 2) +
                             12000 * std::exp(-std::pow(nm - 611.0, 2) / 8));
        }
    }
    TWavCalibPara cal{};
    std::vector<double> wavelengths;
    std::vector<double> counts;
};

const Line &Spectrum() {
    static const Line line;
    return line;
}

void BM_ResampleSpectrum(benchmark::State &state) {
    const Line &s = Spectrum();
    kv::TColorGrid grid{};
    for (auto _ : state) {
        kv::ResampleSpectrum(s.counts, Pixels, s.cal, grid);
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_ResampleSpectrum);

void BM_BinData(benchmark::State &state) {
    const Line &s = Spectrum();
    const int interval = static_cast<int>(state.range(0));
    const bool average = state.range(1) != 0;
    std::vector<kv::TRealPoint> points;
    for (auto _ : state) {
        kv::BinData(Pixels, s.counts, interval, points, average);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_BinData)->Args({1, 0})->Args({3, 1})->Args({16, 1});

void BM_CalcPeakParameters(benchmark::State &state) {
    const Line &s = Spectrum();
    double peak, fwhm, centre, centroid;
    for (auto _ : state) {
        const int r = kv::CalcPeakParameters(s.counts, s.wavelengths, 0, Pixels - 1, peak, fwhm, centre, centroid, -3);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(centroid);
    }
}
BENCHMARK(BM_CalcPeakParameters);

void BM_FitPolynomial(benchmark::State &state) {
    // A 20-term fit of the line over the whole pixel axis.
    const Line &s = Spectrum();
    std::vector<double> x(Pixels);
    for (int i = 0; i < Pixels; ++i) x[static_cast<std::size_t>(i)] = i;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(kv::FitPolynomial(Pixels, 20, x, s.counts));
        } catch (const kv::FitError &) {
            state.SkipWithError("fit failed");
            break;
        }
    }
}
BENCHMARK(BM_FitPolynomial)->Unit(benchmark::kMillisecond);

} // namespace
