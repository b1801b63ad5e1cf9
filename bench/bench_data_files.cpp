// Saving the current measurement: the spectrum data file (22 columns of
// 3648 pixels in the 23-character form, written whole and renamed into
// place) and the SPC export. Target: a 3648-pixel .kvd in under 20 ms.
// Also the display's data table: a full refresh and the cells of one
// screen of rows, which is what a view asks for (target under 5 ms).
#include <benchmark/benchmark.h>

#include "data_table_model.h"
#include "fake_quellan.h"
#include "spc_file.h"
#include "spectrometer.h"
#include "spectrum_file.h"

#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

using namespace lumeris;

struct Setup {
    explicit Setup(int Pixels) {
        Quellan.Property.PixelCount = Pixels;
        Quellan.HasWavCal = true;
        Quellan.WavCoefs = {340, 0.19, 0, 0, -1789, 5.26, 0, 0};
        S = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, "LYN-BENCH", "1"},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, Files, Dir.path().toStdString()});
        for (const kv::T1DRealArray *a : SpectrumFileArrays(*S)) {
            auto &v = const_cast<kv::T1DRealArray &>(*a);
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = 900 + 30000 * std::sin(0.001 * static_cast<double>(i));
        }
        Comments = std::vector<std::string>{"bench"};
    }
    QTemporaryDir Dir;
    test::FakeQuellan Quellan;
    TSpectrometerRefDrkFileCtrl Files;
    std::unique_ptr<TSpectrometer> S;
    std::optional<std::vector<std::string>> Comments;
};

void BM_SaveSpectrumFile(benchmark::State &State) {
    Setup setup(static_cast<int>(State.range(0)));
    const std::filesystem::path file = setup.Dir.filePath("bench.kvd").toStdString();
    for (auto _ : State) {
        SaveSpectrumFile(file, kv::SpectrumDataFileDesc, *setup.S, setup.Comments);
    }
}
BENCHMARK(BM_SaveSpectrumFile)->Arg(3648)->Unit(benchmark::kMillisecond);

void BM_BuildSpectrumFile(benchmark::State &State) {
    Setup setup(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        benchmark::DoNotOptimize(
            BuildSpectrumFile(*setup.S, *setup.S, setup.Comments, kv::SpectrumDataFileDesc, kv::LocalNow()));
    }
}
BENCHMARK(BM_BuildSpectrumFile)->Arg(3648)->Unit(benchmark::kMillisecond);

void BM_SaveSPC(benchmark::State &State) {
    Setup setup(static_cast<int>(State.range(0)));
    const std::filesystem::path file = setup.Dir.filePath("bench.spc").toStdString();
    for (auto _ : State) {
        SaveSPC(file, *setup.S, setup.Comments);
    }
}
BENCHMARK(BM_SaveSPC)->Arg(3648)->Unit(benchmark::kMillisecond);

void BM_DataTableRefresh(benchmark::State &State) {
    Setup setup(static_cast<int>(State.range(0)));
    TDataTableModel model(setup.S.get());
    for (auto _ : State) {
        model.UpdateDataGrid(0, 0);
        // The cells of a screen of 40 rows.
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
}
BENCHMARK(BM_DataTableRefresh)->Arg(3648)->Unit(benchmark::kMillisecond);

} // namespace
