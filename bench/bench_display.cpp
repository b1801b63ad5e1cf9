// The display at work: one refresh of both charts with three overlay
// spectra of 3648 points, continuous grabbing from the simulated
// spectrometer at its fastest frame rate, measuring what the GUI thread
// spends per second and how many frames reach the screen, and a single grab
// from the command to its spectrum on the screen.
#include "app_globals.h"
#include "chart.h"
#include "delivered_frame.h"
#include "fake_quellan.h"
#include "frame_camera_ctrl.h"
#include "frame_display.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "spectrometer.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace lumeris;

constexpr int Pixels = 3648;

// A working folder of its own with AppData/ and Data/, current while it lives.
struct Surroundings {
    explicit Surroundings(IQuellan &Quellan)
        : Previous(QDir::currentPath()), Ctx{Quellan, Messages, Dialogs, Shell, Clock} {
        Dialogs.Result = 2;
        QDir::setCurrent(Folder.path());
        G.SetPaths(Folder.path().toStdString());
        QDir().mkpath(QString::fromStdString(G.AppDataPath.string()));
        QDir().mkpath(QString::fromStdString(G.DataPath.string()));
    }
    ~Surroundings() { QDir::setCurrent(Previous); }
    QTemporaryDir Folder;
    QString Previous;
    test::FakeUserMessages Messages;
    test::FakeDialogRunner Dialogs; // answers 2 (cancel; set in the constructor)
    test::FakeShell Shell;
    SystemClock Clock;
    AppGlobals G;
    AppContext Ctx;
};

// The main window on the simulated spectrometer, shown at 1280 x 800.
struct SimulatorWindow {
    SimulatorWindow() : S(QuellanLibrary()), Window(S.Ctx, S.G) {
        Window.resize(1280, 800);
        Window.show();
        QApplication::processEvents();
    }
    Surroundings S;
    TFrmMain Window;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One refresh as the frame dispatch asks for it: three overlay spectra on
// the main chart, the raw spectrum on the bottom chart, both redrawn.
void BM_RefreshBothCharts(benchmark::State &State) {
    test::FakeQuellan quellan;
    quellan.Property.PixelCount = Pixels;
    Surroundings s(quellan);
    TFrmMain window(s.Ctx, s.G);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    TSpectrometer &sp = *s.G.Spectrometer;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < Pixels; ++i) {
            const double v = 1000 + 30000 * std::exp(-std::pow((i - 1200.0 - 300 * k) / 40.0, 2)) + (i * 7919 % 97);
            sp.Series[static_cast<std::size_t>(k)].Raw[static_cast<std::size_t>(i)] = v;
            sp.Series[static_cast<std::size_t>(k)].Calib[static_cast<std::size_t>(i)] = v;
        }
    s.G.SeriesIndex = 2;
    TFrameDisplay &d = *window.FrameDisplay();
    const TSpectrometerFrameProperty prop{1, 1000, 0, 0, 0, 0, 0};
    for (auto _ : State) {
        d.RefreshDisplay(&prop);
        d.MainChart().ReplotNow();
        d.BtmChart().ReplotNow();
    }
    State.SetItemsProcessed(State.iterations() * 4 * Pixels);
}
BENCHMARK(BM_RefreshBothCharts)->Unit(benchmark::kMillisecond);

// A window showing the measurement of three overlay spectra, its page chosen
// by the view button Page.
struct ShownPage {
    ShownPage(const char *Page, bool CIE) : s(quellan) {
        quellan.Property.PixelCount = Pixels;
        quellan.HasWavCal = true;
        quellan.WavCoefs = {340, 0.14, 0, 0, -340 / 0.14, 1 / 0.14, 0, 0};
        window = std::make_unique<TFrmMain>(s.Ctx, s.G);
        window->resize(1280, 800);
        window->show();
        TSpectrometer &sp = *s.G.Spectrometer;
        for (auto &series : sp.Series)
            for (int i = 0; i < Pixels; ++i) {
                const double v = 1000 + 30000 * std::exp(-std::pow((i - 1800.0) / 400.0, 2)) + (i * 7919 % 97);
                for (auto *a : {&series.Raw, &series.Calib, &series.DarkSub, &series.AbsIrrad})
                    (*a)[static_cast<std::size_t>(i)] = v;
            }
        s.G.SeriesIndex = 2;
        sp.SetCIEFlag(CIE);
        sp.CalcCIE(dkDarkSubtracted);
        window->findChild<QAction *>(QLatin1String(Page))->trigger();
        QApplication::processEvents();
    }
    test::FakeQuellan quellan;
    Surroundings s;
    std::unique_ptr<TFrmMain> window;
};

// One refresh while the data table shows all 3648 pixels, and the window
// painted as the event loop paints it: the six columns of the current
// series change, their cells on screen are formatted and painted again.
void BM_RefreshTablePage(benchmark::State &State) {
    ShownPage page("TBtnViewTable", false);
    TFrameDisplay &d = *page.window->FrameDisplay();
    for (auto _ : State) {
        d.RefreshDisplay(nullptr);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RefreshTablePage)->Unit(benchmark::kMillisecond);

// One refresh of the CIE page with its colour values on: the values' text,
// the 471-point spectrum and both markers, the three charts redrawn.
void BM_RefreshCIEPage(benchmark::State &State) {
    ShownPage page("TBtnViewCIEGraph", true);
    TFrameDisplay &d = *page.window->FrameDisplay();
    const std::array<Chart *, 3> charts{d.findChild<Chart *>(QStringLiteral("Chart1931")),
                                        d.findChild<Chart *>(QStringLiteral("Chart1976")),
                                        d.findChild<Chart *>(QStringLiteral("ChartSpectrum"))};
    for (auto _ : State) {
        d.UpdateCIEPage();
        for (Chart *c : charts) c->ReplotNow();
    }
}
BENCHMARK(BM_RefreshCIEPage)->Unit(benchmark::kMillisecond);

// Continuous grabbing from the simulated spectrometer at its shortest
// exposure, for a fixed number of frames: frames dispatched and drawn per
// second, and the GUI thread's CPU time per second of wall time.
void BM_ContinuousGrabbing(benchmark::State &State) {
    constexpr int Frames = 1500;
    SimulatorWindow sim;
    Surroundings &s = sim.S;
    TFrmMain &window = sim.Window;
    if (!s.G.Spectrometer) {
        State.SkipWithError("no simulated spectrometer");
        return;
    }
    s.G.Spectrometer->SetExposureTime(s.G.Spectrometer->MinExposureTime);
    int dispatched = 0, drawn = 0;
    // The application's own event loop runs until the frames are in.
    QEventLoop loop;
    QObject::connect(&window, &TFrmMain::frameDispatched, [&] {
        if (++dispatched == Frames) loop.quit();
    });
    QObject::connect(window.FrameDisplay(), &TFrameDisplay::refreshed, [&drawn] { ++drawn; });
    QAction *cont = window.findChild<QAction *>(QStringLiteral("TBtnGrabContinue"));
    for (auto _ : State) {
        dispatched = drawn = 0;
        QElapsedTimer wall;
        const double cpu0 = ThreadCpuSeconds();
        wall.start();
        cont->trigger();
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        const double cpu = ThreadCpuSeconds() - cpu0;
        cont->trigger();
        State.SetIterationTime(seconds);
        State.counters["frames_per_s"] = dispatched / seconds;
        State.counters["shown_per_s"] = drawn / seconds;
        State.counters["gui_cpu_per_wall_s"] = cpu / seconds;
    }
}
BENCHMARK(BM_ContinuousGrabbing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Notes the first paint of a widget (or of one inside it) after it is armed.
class PaintWatch final : public QObject {
  public:
    explicit PaintWatch(QWidget &Widget) {
        Widget.installEventFilter(this);
        for (QWidget *inner : Widget.findChildren<QWidget *>()) inner->installEventFilter(this);
    }
    void Arm(std::function<void()> OnPaint) { OnPaint_ = std::move(OnPaint); }

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Event->type() == QEvent::Paint && OnPaint_) std::exchange(OnPaint_, nullptr)();
        return QObject::eventFilter(Watched, Event);
    }

  private:
    std::function<void()> OnPaint_;
};

// A single grab (F5) from the simulated spectrometer at 1 ms exposure and
// averaging 1: the time from the command to its spectrum painted on the main
// chart, and the longest the GUI thread was kept from its event loop from the
// command until half a second after (the largest gap between the ticks of a
// 1 ms timer), where a grab's end that blocks the thread shows.
void BM_GrabOnceToSpectrum(benchmark::State &State) {
    using namespace std::chrono_literals;
    SimulatorWindow sim;
    Surroundings &s = sim.S;
    TFrmMain &window = sim.Window;
    if (!s.G.Spectrometer) {
        State.SkipWithError("no simulated spectrometer");
        return;
    }
    s.G.Spectrometer->SetExposureTime(1000);
    s.G.Spectrometer->SetAverageFrameNum(1);
    QAction *once = window.findChild<QAction *>(QStringLiteral("TBtnGrabOnce"));
    std::int64_t longestGap = 0;
    for (auto _ : State) {
        QEventLoop loop;
        QElapsedTimer wall;
        std::int64_t spectrumAt = -1, lastTick = 0;
        PaintWatch painted(window.FrameDisplay()->MainChart());
        // The chart paints the spectrum after its refresh.
        const auto shown = QObject::connect(window.FrameDisplay(), &TFrameDisplay::refreshed, [&] {
            painted.Arm([&] {
                if (spectrumAt < 0) spectrumAt = wall.nsecsElapsed();
            });
        });
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const std::int64_t now = wall.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
            if (spectrumAt >= 0 && now - spectrumAt > std::chrono::nanoseconds(500ms).count()) loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        wall.start();
        ticker.start();
        once->trigger();
        loop.exec();
        QObject::disconnect(shown);
        if (spectrumAt < 0) {
            State.SkipWithError("no spectrum within 10 s");
            return;
        }
        State.SetIterationTime(static_cast<double>(spectrumAt) * 1e-9);
    }
    State.counters["longest_gui_gap_ms"] = static_cast<double>(longestGap) * 1e-6;
}
BENCHMARK(BM_GrabOnceToSpectrum)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole frame dispatch at 500 frames/s for ten seconds: continuous
// grabbing into the third of three 3648-pixel series, the CIE flag on, the
// absolute irradiance view with its colour values, the window at its default
// size and its own 50 ms redraw permit. Frames come from the library's
// callback on the GUI thread as they are due by the wall clock (however late
// a tick), so the rate holds on a busy machine; their making costs nothing
// here (eight frames made beforehand, delivered in turn). gui_cpu_per_wall_s
// is the GUI thread's share of one core.
void BM_DispatchAt500Hz(benchmark::State &State) {
    constexpr int Rate = 500;
    constexpr int Seconds = 10;
    test::FakeQuellan quellan;
    quellan.Property.PixelCount = Pixels;
    quellan.HasWavCal = true;
    quellan.WavCoefs = {340, 0.14, 0, 0, -340 / 0.14, 1 / 0.14, 0, 0};
    quellan.AICValid = true;
    Surroundings s(quellan);
    TFrmMain window(s.Ctx, s.G);
    window.show();
    QApplication::processEvents();
    TSpectrometer &sp = *s.G.Spectrometer;
    sp.SetCIEFlag(true);
    window.FrameDisplay()->CameraCtrl().LoadCameraControls();
    window.FrameDisplay()->SelectView(dkAbsIrradiance);
    std::vector<std::unique_ptr<test::Frame>> frames;
    for (int f = 0; f < 8; ++f) {
        std::vector<double> v(Pixels);
        for (int i = 0; i < Pixels; ++i)
            v[static_cast<std::size_t>(i)] =
                1000 + 30000 * std::exp(-std::pow((i - 1800.0 - 5 * f) / 400.0, 2)) + ((i + f) * 7919 % 97);
        frames.push_back(std::make_unique<test::Frame>(v));
    }
    for (std::size_t k = 0; k < 2; ++k)
        for (auto *a : {&sp.Series[k].Raw, &sp.Series[k].Calib, &sp.Series[k].AbsIrrad})
            std::copy_n(frames[k]->Raw.data(), Pixels, a->begin());
    window.findChild<QAction *>(QStringLiteral("TBtnGrabContinue"))->trigger();
    s.G.SeriesIndex = 2; // the overlay's first two series stay on the chart
    std::int64_t dispatched = 0, drawn = 0;
    QObject::connect(&window, &TFrmMain::frameDispatched, [&dispatched] { ++dispatched; });
    QObject::connect(window.FrameDisplay(), &TFrameDisplay::refreshed, [&drawn] { ++drawn; });
    for (auto _ : State) {
        dispatched = drawn = 0;
        std::int64_t sent = 0;
        QElapsedTimer wall;
        QEventLoop loop;
        QTimer pacer;
        pacer.setTimerType(Qt::PreciseTimer);
        pacer.setInterval(1000 / Rate);
        QObject::connect(&pacer, &QTimer::timeout, [&] {
            const std::int64_t due = wall.nsecsElapsed() * Rate / 1000000000;
            for (; sent < due && sent < std::int64_t{Rate} * Seconds; ++sent) {
                test::Frame &f = *frames[static_cast<std::size_t>(sent % 8)];
                const TSpectrometerFrameProperty prop{
                    sp.DeviceIndex, sp.Exposure, static_cast<std::int32_t>(sent), 0, 0, 0, 0};
                window.DeviceFrame(0, Pixels, &prop, f.Records, 0);
            }
            if (sent == std::int64_t{Rate} * Seconds) loop.quit();
        });
        const double cpu0 = ThreadCpuSeconds();
        wall.start();
        pacer.start();
        loop.exec();
        const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        const double cpu = ThreadCpuSeconds() - cpu0;
        State.SetIterationTime(seconds);
        if (dispatched != sent) State.SkipWithError("a frame was not dispatched");
        State.counters["frames_per_s"] = static_cast<double>(dispatched) / seconds;
        State.counters["shown_per_s"] = static_cast<double>(drawn) / seconds;
        State.counters["gui_cpu_per_wall_s"] = cpu / seconds;
    }
}
BENCHMARK(BM_DispatchAt500Hz)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int Argc, char **Argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KVUSB_BACKEND", "sim");
    if (qEnvironmentVariableIsEmpty("KVUSB_SIM_SCENARIO")) qputenv("KVUSB_SIM_SCENARIO", "hg-ar-lamp");
    // The engine's single-instance lock in a folder of the benchmark's own.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
