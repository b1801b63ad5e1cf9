// The calibration tools on the GUI thread: a linearity test of 15 rows and
// an ETC list run of 30 rows through their windows, frames arriving from the
// event loop as the library's do, with the steps' waits shortened to 1 ms.
// Reported: the time per row and the longest the event loop went without
// turning (the windows must never stall it for 50 ms), and the ETC fit.
#include "app_globals.h"
#include "fake_quellan.h"
#include "frm_et_linear_test.h"
#include "frm_etc.h"
#include "spectrometer.h"
#include "tool_fakes.h"
#include "tool_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using namespace lumeris;
using lumeris::test::FakeDialogRunner;
using lumeris::test::FakeFileDialogs;
using lumeris::test::FakeQuellan;
using lumeris::test::FakeShell;
using lumeris::test::FakeUserMessages;
using lumeris::test::FrameSource;

// A 3648-pixel spectrometer on the fake library whose frames come from the
// event loop, 2 ms after each grab.
struct Bench {
    Bench() {
        Dialogs.Result = 0;
        Quellan.Property.PixelCount = 3648;
        Quellan.Property.MinExposureTime = 100;
        Quellan.Property.ExposureTimeStep = 100;
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, G.RefDrkFileCtrl, {}});
        QObject::connect(&Frames, &QTimer::timeout, [this] {
            if (Source.Pending > 0) Source.Deliver();
        });
        Frames.start(2);
    }
    // Runs the event loop until Done, noting the longest gap between turns.
    template <class F> void RunUntil(F &&Done, benchmark::State &State) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        beat.start(1);
        while (!Done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        LongestStall = std::max(LongestStall, longest);
        TotalMs += static_cast<double>(clock.elapsed());
        if (!Messages.Errors.empty()) State.SkipWithError("the tool reported an error");
    }

    FakeQuellan Quellan;
    AppGlobals G;
    FrameSource Source{G, Quellan};
    FakeUserMessages Messages;
    FakeDialogRunner Dialogs; // rejects (set in the constructor)
    FakeFileDialogs Files;    // cancels
    FakeShell Shell;
    SystemClock Clock;
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
    QTimer Frames;
    qint64 LongestStall = 0;
    double TotalMs = 0;
};

void LinearityTestOf15Rows(benchmark::State &State) {
    Bench b;
    TFrmETLinearTest form(b.Ctx, b.G.Spectrometer.get(), b.Source, b.Files, {});
    b.Source.Grab.Requesters.Linearity = &form.Request();
    b.Source.Grab.Requesters.ProcessLinearityMeasurement = [&] { form.ProcessMeasurement(); };
    form.Test().Wait = std::chrono::milliseconds(1);
    form.show();
    auto *grid = form.findChild<QTableWidget *>(QStringLiteral("StrGridETLinearTest"));
    auto *start = form.findChild<QPushButton *>(QStringLiteral("btnStart"));
    for (auto _ : State) {
        for (int r = 1; r <= 15; ++r) grid->item(r - 1, 2)->setText(QString::number(r * 1000));
        start->click();
        b.RunUntil([&] { return !form.Test().Running(); }, State);
    }
    State.counters["ms_per_row"] = b.TotalMs / (15.0 * static_cast<double>(State.iterations()));
    State.counters["longest_stall_ms"] = static_cast<double>(b.LongestStall);
}
BENCHMARK(LinearityTestOf15Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

void EtcListRunOf30RowsWithFit(benchmark::State &State) {
    Bench b;
    TFrmETC form(b.Ctx, b.G.Spectrometer.get(), b.Source, b.Files, {});
    b.Source.Grab.Requesters.ETC = &form.Request();
    form.Wizard().StepInterval = std::chrono::milliseconds(1);
    form.show();
    auto *grid = form.findChild<QTableWidget *>(QStringLiteral("GridETC"));
    auto *start = form.findChild<QPushButton *>(QStringLiteral("BtnStartETC"));
    for (auto _ : State) {
        for (int r = 1; r <= 30; ++r) grid->item(r - 1, 2)->setText(QString::number(r * 1000));
        start->click();
        b.RunUntil([&] { return form.Wizard().State() == TEtcWizard::TState::Finished; }, State);
        start->click(); // back to idle
    }
    State.counters["ms_per_row"] = b.TotalMs / (30.0 * static_cast<double>(State.iterations()));
    State.counters["longest_stall_ms"] = static_cast<double>(b.LongestStall);
}
BENCHMARK(EtcListRunOf30RowsWithFit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
