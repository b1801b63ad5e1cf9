// The chart layer at the display's rate: full spectra of 3648 points set
// and redrawn on the offscreen platform, as every frame does 20 times a
// second, and the cursor following the mouse.
#include "chart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <vector>

namespace {

constexpr int Pixels = 3648;

struct Spectra {
    std::vector<double> X = std::vector<double>(Pixels);
    std::vector<std::vector<double>> Y;
    explicit Spectra(int Count) {
        for (int s = 0; s < Count; ++s) {
            std::vector<double> V(Pixels);
            for (int i = 0; i < Pixels; ++i) {
                X[static_cast<std::size_t>(i)] = i;
                V[static_cast<std::size_t>(i)] =
                    1000 + 30000 * std::exp(-std::pow((i - 1200.0 - 300 * s) / 40.0, 2)) + (i * 7919 % 97);
            }
            Y.push_back(std::move(V));
        }
    }
};

// A shown chart of the display's size with Count series.
std::unique_ptr<lumeris::Chart> MakeChart(int Count, QSize Size = {1000, 600}) {
    auto C = std::make_unique<lumeris::Chart>();
    for (int s = 0; s < Count; ++s) {
        C->AddSeries(QString("S%1").arg(s + 1));
    }
    C->resize(Size);
    C->show();
    QApplication::processEvents();
    return C;
}

void BM_SetSeries3648(benchmark::State &State) {
    const Spectra Data(1);
    auto C = MakeChart(1);
    for (auto _ : State) {
        C->SetSeriesData(0, Data.X, Data.Y[0]);
    }
    State.SetItemsProcessed(State.iterations() * Pixels);
}
BENCHMARK(BM_SetSeries3648);

void BM_SetSeries3648AndReplot(benchmark::State &State) {
    const Spectra Data(1);
    auto C = MakeChart(1);
    for (auto _ : State) {
        C->SetSeriesData(0, Data.X, Data.Y[0]);
        C->ReplotNow();
    }
}
BENCHMARK(BM_SetSeries3648AndReplot)->Unit(benchmark::kMillisecond);

// One display refresh: three overlay spectra on the main chart and the raw
// spectrum on the bottom chart, both redrawn and painted.
void BM_DisplayRefresh(benchmark::State &State) {
    const Spectra Data(3);
    auto Main = MakeChart(6);
    auto Bottom = MakeChart(2, {1000, 250});
    for (auto _ : State) {
        for (int s = 0; s < 3; ++s) {
            Main->SetSeriesData(s, Data.X, Data.Y[static_cast<std::size_t>(s)]);
        }
        Bottom->SetSeriesData(0, Data.X, Data.Y[0]);
        Main->ReplotNow();
        Bottom->ReplotNow();
        Main->repaint();
        Bottom->repaint();
    }
}
BENCHMARK(BM_DisplayRefresh)->Unit(benchmark::kMillisecond);

// The cursor following the mouse over three spectra: only its layer redraws.
void BM_CursorFollowsMouse(benchmark::State &State) {
    const Spectra Data(3);
    auto C = MakeChart(3);
    for (int s = 0; s < 3; ++s) {
        C->SetSeriesData(s, Data.X, Data.Y[static_cast<std::size_t>(s)]);
    }
    C->SetCursorActive(true);
    C->ReplotNow();
    QWidget *Plot = C->findChild<QWidget *>();
    const QRect Area = C->PlotArea();
    int Step = 0;
    for (auto _ : State) {
        const QPointF At(Area.left() + 1 + (Step++ % (Area.width() - 2)), Area.center().y());
        QMouseEvent Move(QEvent::MouseMove, At, Plot->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Plot, &Move);
    }
}
BENCHMARK(BM_CursorFollowsMouse)->Unit(benchmark::kMicrosecond);

} // namespace
