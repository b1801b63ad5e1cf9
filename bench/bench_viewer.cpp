// The data viewer on a file of the largest sensor: reading a 3648-pixel
// spectrum data file as the application writes it (target: under 5 ms),
// and opening it in a viewer window up to its first paint (target: under
// 100 ms): reading, colour values, chart, grid and CIE tab.
#include <benchmark/benchmark.h>

#include "data_viewers.h"
#include "fake_quellan.h"
#include "frm_view_data.h"
#include "spectrometer.h"
#include "spectrum_file.h"
#include "spectrum_file_reader.h"

#include "kv_text_files.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

using namespace lumeris;

constexpr int Pixels = 3648;

// A measurement of a warm lamp saved by the application's writer.
struct SavedFile {
    SavedFile() {
        Quellan.Property.PixelCount = Pixels;
        Quellan.HasWavCal = true;
        Quellan.WavCoefs = {340, 0.19, 0, 0, -1789.4736842105, 5.2631578947, 0, 0};
        TSpectrometer s(1, TDevice{0, 0, 0, "LYN-BENCH", "1"},
                        TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, Files, Dir.path().toStdString()});
        for (const kv::T1DRealArray *a : SpectrumFileArrays(s)) {
            auto &v = const_cast<kv::T1DRealArray &>(*a);
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = 900 + 30000 * std::exp(-std::pow((static_cast<double>(i) - 1800) / 600, 2));
        }
        s.CIEFlag = true;
        s.TvRRangeStart = 380;
        s.TvRRangeEnd = 780;
        s.AbsRangeStart = 380;
        s.AbsRangeEnd = 780;
        s.QuasiRangeStart = 400;
        s.QuasiRangeEnd = 700;
        Name = Dir.filePath("bench.kvd");
        SaveSpectrumFile(Name.toStdString(), kv::SpectrumDataFileDesc, s, std::vector<std::string>{"bench"});
    }
    QTemporaryDir Dir;
    test::FakeQuellan Quellan;
    TSpectrometerRefDrkFileCtrl Files;
    QString Name;
};

void BM_ParseSpectrumFile(benchmark::State &State) {
    const SavedFile file;
    const std::string bytes = kv::ReadFileBytes(file.Name.toStdString());
    for (auto _ : State) benchmark::DoNotOptimize(ParseSpectrumFile(bytes, "bench.kvd"));
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseSpectrumFile)->Unit(benchmark::kMillisecond);

void BM_ReadSpectrumFile(benchmark::State &State) {
    const SavedFile file;
    for (auto _ : State) benchmark::DoNotOptimize(ReadSpectrumFile(file.Name.toStdString()));
}
BENCHMARK(BM_ReadSpectrumFile)->Unit(benchmark::kMillisecond);

class Quiet final : public IUserMessages, public IDialogRunner, public IFileDialogs {
  public:
    void Error(std::string_view) override {}
    void Information(std::string_view) override {}
    int Exec(QDialog &) override { return 0; }
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &) override { return std::nullopt; }
};

void BM_OpenViewerWindow(benchmark::State &State) {
    const SavedFile file;
    Quiet quiet;
    TDataViewers viewers({quiet, quiet, quiet, {}, {}});
    for (auto _ : State) {
        TFrmViewData *viewer = viewers.OpenDataFile(file.Name);
        if (!viewer) {
            State.SkipWithError("the file was refused");
            break;
        }
        // The deferred chart drawing, then the whole window painted once.
        QApplication::processEvents();
        viewer->repaint();
        State.PauseTiming();
        delete viewer;
        QApplication::processEvents();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_OpenViewerWindow)->Unit(benchmark::kMillisecond);

} // namespace
