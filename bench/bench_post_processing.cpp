// The application's work per delivered frame: the derived spectra of one
// series (dark-subtracted, %T/R, absorbance) and the colour values the
// dispatch asks for. Targets: below 0.3 ms per frame without colour (kind
// 0) and below 1 ms with every colour block (kind -1).
#include <benchmark/benchmark.h>

#include "fake_quellan.h"
#include "spectrometer.h"

#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

using namespace lumeris;

// A spectrometer of Pixels pixels over 340..1020 nm with a lamp, a dark
// spectrum and a reference, as after a dark and a reference capture.
struct Setup {
    explicit Setup(int Pixels) {
        Quellan.Property.PixelCount = Pixels;
        Quellan.HasWavCal = true;
        const double step = 680.0 / Pixels;
        Quellan.WavCoefs = {340, step, 0, 0, -340 / step, 1 / step, 0, 0};
        Quellan.AICValid = true;
        S = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, "LYN-BENCH", "1"},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, Files, Dir.path().toStdString()});
        std::vector<double> lamp(static_cast<std::size_t>(Pixels)), dark(lamp.size(), 900);
        for (std::size_t i = 0; i < lamp.size(); ++i) {
            const double nm = 340 + step * static_cast<double>(i);
            lamp[i] = 900 + 30000 * std::exp(-std::pow((nm - 600) / 180, 2));
        }
        S->SetDarkData(dark, false);
        S->SetRefData(lamp, false);
        S->Series[0].Calib = lamp;
        S->Series[0].AbsIrrad = lamp;
        S->SetCIEFlag(true);
    }
    QTemporaryDir Dir;
    test::FakeQuellan Quellan;
    TSpectrometerRefDrkFileCtrl Files;
    std::unique_ptr<TSpectrometer> S;
};

void BM_FrameProcessing(benchmark::State &State) {
    Setup setup(static_cast<int>(State.range(0)));
    const auto kind = static_cast<std::int32_t>(State.range(1));
    auto &s = *setup.S;
    for (auto _ : State) {
        s.CalcDarkSubtracted(0);
        s.CalcTransmittance(0);
        s.CalcAbsorbance(0);
        s.CalcCIE(kind);
        benchmark::DoNotOptimize(s.Series[0].Absorb.data());
    }
}
BENCHMARK(BM_FrameProcessing)
    ->ArgsProduct({{2048, 3648}, {0, 4, 5, 7, -1}})
    ->ArgNames({"pixels", "kind"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
