// The three smoothers on one frame of the largest sensor (3648 pixels), at
// the largest windows the settings allow, and the FFT also at a prime
// length, its slowest case. Target: below 5 ms each, so a smoothing step
// never holds up the window.
#include <benchmark/benchmark.h>

#include "smoothing.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace lumeris;

std::vector<double> Frame(std::size_t N) {
    std::mt19937_64 rng(1);
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<double> v(N);
    for (std::size_t i = 0; i < N; ++i)
        v[i] = 900 + 30000 * std::exp(-std::pow((static_cast<double>(i) - N / 2.0) / 300, 2)) + noise(rng);
    return v;
}

void BM_BoxCar(benchmark::State &State) {
    const std::vector<double> in = Frame(static_cast<std::size_t>(State.range(0)));
    std::vector<double> v;
    for (auto _ : State) {
        v = in;
        BoxCarSmooth(v, static_cast<int>(v.size()) - 1, static_cast<int>(State.range(1)));
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_BoxCar)->Args({3648, 3})->Args({3648, 15})->Unit(benchmark::kMicrosecond);

void BM_SavitzkyGolay(benchmark::State &State) {
    const std::vector<double> in = Frame(static_cast<std::size_t>(State.range(0)));
    std::vector<double> v;
    for (auto _ : State) {
        v = in;
        SavitzkyGolaySmooth(v, static_cast<int>(v.size()) - 1, static_cast<int>(State.range(1)),
                            static_cast<int>(State.range(2)));
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_SavitzkyGolay)->Args({3648, 5, 2})->Args({3648, 15, 5})->Unit(benchmark::kMicrosecond);

void BM_FFT(benchmark::State &State) {
    const std::vector<double> in = Frame(static_cast<std::size_t>(State.range(0)));
    std::vector<double> out;
    for (auto _ : State) {
        FFTSmooth(in, static_cast<int>(State.range(1)), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FFT)->Args({3648, 50})->Args({3648, 99})->Args({2053, 50})->Unit(benchmark::kMicrosecond);

} // namespace
