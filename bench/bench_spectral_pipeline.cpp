// The spectrometer library's work per delivered frame: one 3648-pixel
// slice through its pipeline (band averaging, auto-dark fix-ups, ETC, AIC),
// and the colour set of one frame's spectrum. Targets: the pipeline well
// under 100 us per slice; the colour set (BM_ColourSetPerFrame) under
// 0.5 ms on one core.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ccd_slice.h"
#include "colour_results.h"
#include "cx_colorimetry.h"

namespace {

using namespace quellan;

constexpr std::int32_t Pixels = 3648;
constexpr SensorSize Sensor{Pixels, 1};
// 340 nm at pixel 0, 0.19 nm per pixel.
constexpr TWavCalibPara Wavelength{1, {340, 0.19, 0, 0}, {-340 / 0.19, 1 / 0.19, 0, 0}};

// A warm lamp through a grating's response, in counts: rises, peaks, falls.
std::vector<double> LampFrame(bool Noisy) {
    std::vector<double> Frame(Pixels);
    std::mt19937 Random(11);
    std::normal_distribution<double> Noise(0, 300);
    for (int p = 0; p < Pixels; ++p) {
        const double nm = 340 + 0.19 * p;
        const double Planck = 1 / (std::pow(nm / 1000, 5) * std::expm1(1.4388e7 / (nm * 2856)));
        const double Response = std::exp(-std::pow((nm - 600) / 250, 2));
        Frame[static_cast<std::size_t>(p)] = 3000 * Planck * Response + (Noisy ? Noise(Random) : 0.0);
    }
    return Frame;
}

TETCCalibPara Polynomial(int Degree) {
    TETCCalibPara Para{};
    Para.Valid = 1;
    Para.Slope = 1.02;
    Para.Degree = static_cast<std::uint8_t>(Degree);
    for (int j = 0; j < Degree; ++j) Para.Coefs[j] = j == 1 ? 1.0 : 1e-3 / (j + 1);
    return Para;
}

// A table of Count outputs spanning the frame's counts, slightly bent.
kv::TETCCalibTable Table(int Count) {
    kv::TETCCalibTable T;
    T.Count = Count;
    for (int i = 0; i < Count; ++i) {
        const double f = static_cast<double>(i) / (Count - 1);
        T.Outputs.push_back(-1000 + 70000 * f);
        T.ExposureTimes.push_back(static_cast<std::int32_t>(10 + 1000000 * f * (1 + 0.05 * f)));
    }
    return T;
}

enum Corrections { None, EtcPolynomial20, EtcTable, EtcAndAicWithDark };

void RunSlice(benchmark::State &State, Corrections Use, int TableCount, bool Noisy) {
    TCCDSlice Slice({0, 0, 1, Pixels}, Sensor);
    Slice.SetAutoDark(true);
    if (Use == EtcPolynomial20 || Use == EtcAndAicWithDark) Slice.SetETCCalPara(Polynomial(20));
    if (Use == EtcTable) {
        Slice.SetETCCalPara(Polynomial(1));
        Slice.SetETCCalData(Table(TableCount));
    }
    if (Use != None && Slice.SetETCStatus(true) != 1) State.SkipWithError("no ETC calibration");
    if (Use == EtcAndAicWithDark) {
        Slice.SetAICCalPara({true, 0, std::vector<double>(Pixels, 0.02)});
        Slice.SetDarkData(std::vector<double>(Pixels, 40.0));
    }
    const std::vector<double> Frame = LampFrame(Noisy);
    for (auto _ : State) {
        if (Slice.ProcessFrame(100000, 14, Frame, Pixels) != 1) {
            State.SkipWithError("the slice refuses the frame");
            break;
        }
        benchmark::DoNotOptimize(Slice.Frame()->AbsIrrad[Pixels / 2]);
    }
}

void BM_SliceNoCorrections(benchmark::State &State) { RunSlice(State, None, 0, false); }
BENCHMARK(BM_SliceNoCorrections)->Unit(benchmark::kMicrosecond);

void BM_SliceEtcPolynomialDegree20(benchmark::State &State) { RunSlice(State, EtcPolynomial20, 0, false); }
BENCHMARK(BM_SliceEtcPolynomialDegree20)->Unit(benchmark::kMicrosecond);

// Arguments: table entries, noisy spectrum.
void BM_SliceEtcTable(benchmark::State &State) {
    RunSlice(State, EtcTable, static_cast<int>(State.range(0)), State.range(1) != 0);
}
BENCHMARK(BM_SliceEtcTable)
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_SliceEtcAndAicWithDark(benchmark::State &State) { RunSlice(State, EtcAndAicWithDark, 0, false); }
BENCHMARK(BM_SliceEtcAndAicWithDark)->Unit(benchmark::kMicrosecond);

// The colour set of one frame: the spectrum on 360..830 nm, chromaticity
// (CIE 1931 and 1976), CCT, CRI, L*a*b* and dominant wavelength.
void BM_ColourSetPerFrame(benchmark::State &State) {
    const std::vector<double> Frame = LampFrame(false);
    for (auto _ : State) {
        const kv::TColorGrid Grid = ColourGrid(Frame, Wavelength);
        const TChromaticity xy = CIE1931Coords(Grid);
        const TChromaticity uv = CIE1976Coords(Grid);
        const std::int32_t Cct = CorrelatedColourTemperature(Grid);
        const auto Cri = ColourRenderingIndices(Grid);
        std::array<std::int32_t, 5> Lab{};
        double Dominant = 0, Purity = 0;
        const bool Computed =
            CX_CIE1976Lab(Grid.data(), CX_ILLUMINANT_D65, 0, &Lab[0], &Lab[1], &Lab[2], &Lab[3], &Lab[4]) == CX_OK &&
            CX_CIE1931DominantWavelength(xy.First, xy.Second, &Dominant, &Purity) == CX_OK;
        if (!Computed) {
            State.SkipWithError("the lamp has no colour values");
            break;
        }
        benchmark::DoNotOptimize(uv);
        benchmark::DoNotOptimize(Cct);
        benchmark::DoNotOptimize(Cri);
        benchmark::DoNotOptimize(Lab);
        benchmark::DoNotOptimize(Purity);
    }
}
BENCHMARK(BM_ColourSetPerFrame)->Unit(benchmark::kMicrosecond);

// All the packed CIE parameters of one frame (flags 31).
void BM_CIEParameters(benchmark::State &State) {
    const std::vector<double> Frame = LampFrame(false);
    for (auto _ : State) {
        const std::vector<std::int32_t> Packed = CIEParameters(31, ColourGrid(Frame, Wavelength));
        benchmark::DoNotOptimize(Packed.data());
    }
}
BENCHMARK(BM_CIEParameters)->Unit(benchmark::kMicrosecond);

} // namespace
