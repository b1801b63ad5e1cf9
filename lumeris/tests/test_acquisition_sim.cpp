// Acquisition end to end: the main window on the real spectrometer library
// over the simulated bus, driven by its grab buttons and camera panel while
// the test changes the scene in front of the simulated camera or unplugs it.
// CTest runs each case on its own, with the scenario it needs.
#include "accessible_actions.h"
#include "app_globals.h"
#include "artefacts.h"
#include "chart.h"
#include "cie_sheet.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "grab_controller.h"
#include "frm_main.h"
#include "gpio_ports.h"
#include "saved_csv.h"
#include "sim_camera.h"
#include "sim_session.h"
#include "spectrometer.h"
#include "spectrum_file.h"
#include "spectrum_file_reader.h"
#include "viewer_colour.h"
#include "value_label.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

using Session = SimSession<>;

// The simulated camera of device 1, with exact (noise-free) values.
std::shared_ptr<kvsim::CameraModel> QuietCamera() {
    auto camera = Session::Camera();
    camera->setNoise(false);
    return camera;
}

QAction *Button(const TFrmMain &W, const char *Name) { return W.findChild<QAction *>(QLatin1String(Name)); }

// A single grab stops itself at the camera's next frame; stopped now, no
// frame read before the scene changes can reach the next grab.
void StopSingleGrab() { QuellanLibrary().StopFrameGrab(); }

// Light of Rate counts per ms at every wavelength.
kvsim::Scene Flat(double Rate) {
    return kvsim::spectrumScene([Rate](double) { return Rate; });
}

double Mean(const std::vector<double> &V) {
    double sum = 0;
    for (double x : V) sum += x;
    return V.empty() ? 0 : sum / static_cast<double>(V.size());
}

} // namespace

class TestAcquisitionSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void oneFrame();
    void overlayOfThreeScenes();
    void continuousStartAndStop();
    void darkReferenceSample();
    void timedPixelModeStopsItself();
    void unplugDuringContinuous();
    void exposureChangeDuringContinuous();
    void linesAtTheirWavelengths();
    void extTrigWaitsForTheSoftTrigger();
    void screenshot();
    void defaultSizeShowsEveryPaneWhole();
    void accessibleActionsDoWhatAClickDoes();
    void savedColourBelongsToTheSavedArrays();
    void irradianceWithTheSensorsOffsetIsSaidSo();
    void viewerShowsTheWindowsColourOfASavedFrame();
    void aSaveDescribesTheFrameNotTheSettingsOfTheMoment();

  private:
    PrivateRuntimeFolder Runtime_;
};

void TestAcquisitionSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

void TestAcquisitionSim::oneFrame() {
    Session s;
    auto w = s.Open();
    QCOMPARE(s.G().AppState, AppStateDevice);
    Button(*w, "TBtnGrabOnce")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), 1, 10000);
    QTest::qWait(300);
    QCOMPARE(s.Dispatched->count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w->FrameDisplay()->MainChart().PointCount(0), 3648, 10000);
    QVERIFY(s.Messages.Errors.empty());
}

// A different scene before each click: each series keeps its own.
void TestAcquisitionSim::overlayOfThreeScenes() {
    Session s;
    auto w = s.Open();
    auto camera = QuietCamera();
    const double rates[] = {5000, 15000, 25000};
    for (int k = 0; k < 3; ++k) {
        camera->setScene(Flat(rates[k]));
        const int before = s.Dispatched->count();
        Button(*w, "TBtnGrabOverLay")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), before + 1, 10000);
        StopSingleGrab();
    }
    const TSpectrometer &sp = *s.G().Spectrometer;
    const double dark = 1500; // the 16-bit sensor's dark level
    for (int k = 0; k < 3; ++k) {
        // 1 ms exposure: Rate counts over the dark level.
        QVERIFY2(std::abs(Mean(sp.Series[k].Raw) - (dark + rates[k])) < 1, qPrintable(QString::number(k)));
    }
    const Chart &chart = w->FrameDisplay()->MainChart();
    QTRY_COMPARE_WITH_TIMEOUT(chart.PointCount(2), 3648, 10000);
    QVERIFY(std::abs(Mean(chart.SeriesY(1)) - (dark + rates[1])) < 1);
}

void TestAcquisitionSim::continuousStartAndStop() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    QAction *cont = Button(*w, "TBtnGrabContinue");
    const auto start = std::chrono::steady_clock::now();
    cont->trigger();
    QCOMPARE(cont->property("imageIndex").toInt(), 22);
    for (const char *name : {"TBtnGrabOnce", "TBtnGrabOverLay", "TBtnGrabRef", "TBtnGrabDrk"})
        QVERIFY2(!Button(*w, name)->isEnabled(), name);
    QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() >= 60, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!w->findChild<QLabel *>("StatusPaneTest2")->text().isEmpty(), 5000);
    cont->trigger();
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    QCOMPARE(cont->property("imageIndex").toInt(), 20);
    QVERIFY(Button(*w, "TBtnGrabOnce")->isEnabled());
    // Redraws follow the 50 ms permit, not the frames.
    QVERIFY2(refreshed.count() <= elapsedMs / 50 + 2,
             qPrintable(QStringLiteral("%1 redraws in %2 ms").arg(refreshed.count()).arg(elapsedMs)));
    const int stopped = s.Dispatched->count();
    // A slow build can take every frame between two permits; the last one is
    // still drawn at the next tick.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, 10000);
    // The stop returned once the engine had dropped what it still held.
    QCoreApplication::processEvents();
    QCOMPARE(s.Dispatched->count(), stopped);
    QVERIFY(s.Messages.Errors.empty());
}

// Dark, then reference, then a sample that lets half the light through.
void TestAcquisitionSim::darkReferenceSample() {
    Session s;
    auto w = s.Open();
    auto camera = QuietCamera();
    const auto take = [&](const char *ButtonName, kvsim::Scene Scene) {
        camera->setScene(std::move(Scene));
        const int before = s.Dispatched->count();
        Button(*w, ButtonName)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), before + 1, 10000);
        StopSingleGrab();
    };
    take("TBtnGrabDrk", kvsim::darkScene());
    QVERIFY(s.G().Spectrometer->DarkValid);
    take("TBtnGrabRef", Flat(20000));
    QVERIFY(s.G().Spectrometer->RefValid);
    take("TBtnGrabOnce", Flat(10000));
    const auto &series = s.G().Spectrometer->Series[0];
    for (std::size_t i = 0; i < series.TvR.size(); i += 97) {
        QVERIFY2(std::abs(series.TvR[i] - 0.5) < 1e-3, qPrintable(QString::number(series.TvR[i])));
        QVERIFY(std::abs(series.Absorb[i] - 0.30103) < 1e-3);
    }
    TFrameDisplay &d = *w->FrameDisplay();
    d.SelectView(dkTvR);
    QCOMPARE(d.DisplayKind(), int(dkTvR));
    QVERIFY(std::abs(Mean(d.MainChart().SeriesY(0)) - 0.5) < 1e-3);
    QCOMPARE(d.Pane("PanelDrkFile").text(), QStringLiteral("Drk ON"));
    QCOMPARE(d.Pane("PanelRefFile").text(), QStringLiteral("Ref ON"));
}

// Pixel mode P4 stops itself after 256 redraws; the test gives the redraw
// permit every few milliseconds so that it does not take 13 s.
void TestAcquisitionSim::timedPixelModeStopsItself() {
    Session s;
    auto w = s.Open();
    s.G().PixelModeSetting.Mode = 4;
    s.G().PixelModeSetting.Pixels = {10, 500, 1000, 2000, 3000, 3647};
    s.G().GrabMode = TGrabMode::PixelModeTime;
    w->UpdateGrabButtons();
    w->FrameDisplay()->ApplyPixelMode();
    QTimer permit;
    connect(&permit, &QTimer::timeout, w.get(), [&w] { w->AllowGuiUpdate(); });
    permit.start(2);
    QAction *pixel = Button(*w, "TBtnGrabPixelModeTime");
    QVERIFY(pixel->isEnabled());
    pixel->trigger();
    QCOMPARE(pixel->property("imageIndex").toInt(), 22);
    QTRY_COMPARE_WITH_TIMEOUT(pixel->property("imageIndex").toInt(), 24, 30000);
    permit.stop();
    QCOMPARE(w->FrameDisplay()->MainChart().PointCount(0), 256);
    // The redraw that ended the mode stopped the grab before it returned.
    const int stopped = s.Dispatched->count();
    QCoreApplication::processEvents();
    QCOMPARE(s.Dispatched->count(), stopped);
    QVERIFY(s.Messages.Errors.empty());
}

void TestAcquisitionSim::unplugDuringContinuous() {
    Session s;
    auto w = s.Open();
    QAction *cont = Button(*w, "TBtnGrabContinue");
    cont->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() >= 10, 10000);
    kvsim::bus().setFault(0, kvsim::Fault::Disconnect);
    QTRY_COMPARE_WITH_TIMEOUT(s.Messages.Errors.size(), std::size_t(1), 10000);
    QCOMPARE(s.Messages.Errors[0], std::string("Error communication with Spectrometer,please restart the software"));
    // The window still answers: grabbing has stopped, a grab says why it
    // cannot start, the views change.
    QCOMPARE(cont->property("imageIndex").toInt(), 20);
    Button(*w, "TBtnGrabOnce")->trigger();
    w->FrameDisplay()->SelectView(dkRaw);
    QCOMPARE(w->FrameDisplay()->DisplayKind(), int(dkRaw));
    QTest::qWait(500);
    QCOMPARE(s.Messages.Errors.size(), std::size_t(2));
    QCOMPARE(s.Messages.Errors[1], std::string(DeviceLostText));
    w->close();
    kvsim::bus().setFault(0, kvsim::Fault::None);
    kvsim::bus().reconnect(0);
}

// Once the new exposure is set, every frame that reaches the window carries
// it, and so does every redraw from then on. A frame taken before the change
// may still be drawn once at the next tick, with its own exposure.
void TestAcquisitionSim::exposureChangeDuringContinuous() {
    Session s;
    auto w = s.Open();
    w->show();
    TFrameDisplay &d = *w->FrameDisplay();
    QCOMPARE(s.G().Spectrometer->Exposure, 1000);
    Button(*w, "TBtnGrabContinue")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() >= 10, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(d.Pane("PaneExpTime").text(), QStringLiteral("1000 us"), 5000);

    auto *box = w->findChild<QLineEdit *>("edtExpTime");
    box->setText(QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(s.G().PendingPara.Changed);
    // Marked on the parameter timer's tick that applies the change, right
    // after the window's own handler.
    bool applied = false;
    connect(&w->DMInvisual()->TimerPara(), &QTimer::timeout, &d,
            [&] { applied = applied || !s.G().PendingPara.Changed; });
    QList<qint32> exposures; // of the frames dispatched after the change
    QStringList shown;
    connect(w.get(), &TFrmMain::frameDispatched, &d, [&](qint32, qint32 Exposure) {
        if (applied) exposures << Exposure;
    });
    connect(&d, &TFrameDisplay::refreshed, &d, [&] {
        if (!exposures.isEmpty()) shown << d.Pane("PaneExpTime").text();
    });
    // The parameter timer applies it within a second.
    QTRY_VERIFY_WITH_TIMEOUT(!s.G().PendingPara.Changed, 10000);
    QVERIFY(applied);
    QCOMPARE(s.G().Spectrometer->Exposure, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 10, 10000);
    Button(*w, "TBtnGrabContinue")->trigger();
    QVERIFY2(!exposures.contains(1000), qPrintable(QString::number(exposures.count(1000)) + " old frames"));
    QVERIFY2(!shown.contains(QStringLiteral("1000 us")), qPrintable(shown.join(',')));
    QVERIFY(shown.contains(QStringLiteral("5000 us")));
}

// The lamp's lines on the main chart, in wavelengths, within one pixel of
// where they belong.
void TestAcquisitionSim::linesAtTheirWavelengths() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    QVERIFY(s.G().Spectrometer->WavCalPara.Valid);
    w->findChild<QToolButton *>("TBUnit")->click();
    QCOMPARE(s.G().ChartSetting.XUnit, std::uint8_t(1));
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    Button(*w, "TBtnGrabContinue")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 3, 10000);
    Button(*w, "TBtnGrabContinue")->trigger();
    const std::vector<double> x = d.MainChart().SeriesX(0);
    const std::vector<double> y = d.MainChart().SeriesY(0);
    QCOMPARE(x.size(), std::size_t(3648));
    const auto &steps = s.G().Spectrometer->WavelengthSteps;
    int checked = 0;
    for (double nm : {404.66, 435.83, 546.07, 696.54, 706.72, 738.40, 750.39}) {
        // The brightest point within 1 nm of the line.
        std::size_t top = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::abs(x[i] - nm) <= 1 && (top == 0 || y[i] > y[top])) top = i;
        QVERIFY2(top > 0, qPrintable(QString::number(nm)));
        QVERIFY2(std::abs(x[top] - nm) <= steps[top],
                 qPrintable(QStringLiteral("line %1 nm drawn at %2 nm").arg(nm).arg(x[top])));
        ++checked;
    }
    QCOMPARE(checked, 7);
}

// In "Ext.Trig" a grab waits for a trigger: the engine keeps asking the camera
// and gets nothing until the soft trigger, whose frame carries the trigger
// and its count.
void TestAcquisitionSim::extTrigWaitsForTheSoftTrigger() {
    Session s;
    auto w = s.Open();
    w->show();
    TFrameDisplay &d = *w->FrameDisplay();
    auto camera = Session::Camera();
    w->findChild<QRadioButton *>("GroupWorkModeExtTrig")->click();
    QCOMPARE(s.G().Spectrometer->WorkMode, std::uint8_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(camera->settings().workMode, std::uint8_t(1), 10000);
    // The soft-trigger button shows after its gesture on the work-mode group.
    QTest::mouseClick(w->findChild<QGroupBox *>("GroupWorkMode"), Qt::RightButton,
                      Qt::ControlModifier | Qt::AltModifier);
    auto *trigger = w->findChild<QToolButton *>("sbtnSoftTrigger");
    QVERIFY(trigger->isVisible());
    for (int n = 1; n <= 2; ++n) {
        const int before = s.Dispatched->count();
        const std::size_t asked = camera->commandsReceived(0x33);
        Button(*w, "TBtnGrabOnce")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(camera->commandsReceived(0x33) >= asked + 5, 10000);
        QCOMPARE(s.Dispatched->count(), before);
        QTest::mouseClick(trigger, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), before + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.Pane("PaneTrigEvent").text(), QString::number(n), 5000);
        QCOMPARE(d.Pane("PaneTrigFlag").text(), QStringLiteral("1"));
    }
    QCOMPARE(camera->softTriggers(), 2u);
    QVERIFY(s.Messages.Errors.empty());
}

// What a new user sees after a click on the continuous-grab button, taken
// from the screen (under Xvfb) and kept with the run's artefacts.
void TestAcquisitionSim::screenshot() {
    Session s;
    auto w = s.Open();
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TFrameDisplay &d = *w->FrameDisplay();
    w->findChild<QToolButton *>("TBUnit")->click();
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    Button(*w, "TBtnGrabContinue")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 10, 10000);
    // The refreshes drawn on the screen.
    QCoreApplication::processEvents();
    const QPixmap shot = w->screen()->grabWindow(w->winId());
    QVERIFY(!shot.isNull());
    const QString folder = qEnvironmentVariable("KV_ARTEFACTS_DIR", QStringLiteral("."));
    QVERIFY(shot.save(folder + QStringLiteral("/lumeris_continuous_hg_ar_lamp.png")));
    Button(*w, "TBtnGrabContinue")->trigger();
    QVERIFY(s.Messages.Errors.empty());
}

// The window at the size it is designed for, grabbing continuously with the
// colour values on, absolute irradiance shown in the tens of billions and
// the cursor on: every pane shows its value whole or in its compact form,
// never cut, and gives the whole to assistive tools; the side panel's
// controls show without scrolling. The picture is kept with the artefacts.
void TestAcquisitionSim::defaultSizeShowsEveryPaneWhole() {
    Session s;
    auto w = s.Open();
    QVERIFY2(w->minimumSizeHint().width() <= 1024, qPrintable(QString::number(w->minimumSizeHint().width())));
    w->resize(1024, 720);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->size(), QSize(1024, 720));
    TFrameDisplay &d = *w->FrameDisplay();
    TSpectrometer &spectrometer = *s.G().Spectrometer;
    // A responsivity that gives totals in the tens of billions.
    QCOMPARE(spectrometer.SaveAICCalPara({true, 0, std::vector<double>(spectrometer.PixelCount, 0.0073)}), 1);
    auto *absolute = w->findChild<QRadioButton *>("RadioGroupDisplayOptionItem7");
    QTRY_VERIFY(absolute->isEnabled());
    absolute->click();
    w->findChild<QCheckBox *>("CheckBoxCIE")->click();
    QVERIFY(spectrometer.CIEFlag);
    w->findChild<QToolButton *>("TBUnit")->click();
    Button(*w, "tbnCursorVisible")->trigger();
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    Button(*w, "TBtnGrabContinue")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 10, 10000);
    Chart &chart = d.MainChart();
    QTest::mouseMove(&chart, QPoint(chart.width() / 2, chart.height() / 3));
    QTRY_VERIFY(d.Pane("PaneCursor").text().startsWith(QStringLiteral("Pixel: ")));
    QTRY_VERIFY(d.Pane("PaneIrrad").text().size() >= 14);
    // The panes as the next frames leave them.
    const int frames = refreshed.count();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= frames + 3, 10000);

    int panes = 0;
    for (const QStatusBar *bar : w->findChildren<QStatusBar *>())
        for (TValueLabel *pane : bar->findChildren<TValueLabel *>()) {
            const QString name = pane->objectName();
            const QString shown = pane->ShownText();
            QVERIFY2(pane->fontMetrics().horizontalAdvance(shown) <= pane->contentsRect().width(), qPrintable(name));
            QVERIFY2(!shown.endsWith(QChar(0x2026)), qPrintable(name + u' ' + pane->text()));
            QCOMPARE(Accessible(*pane).text(QAccessible::Value), pane->text());
            QVERIFY2(Accessible(*pane).text(QAccessible::Name).endsWith(pane->text()), qPrintable(name));
            ++panes;
        }
    QCOMPARE(panes, 15 + 8);
    // The long values in their compact forms, the whole behind them.
    for (const char *name : {"PaneCursor", "PaneIrrad", "PaneIllu"})
        QVERIFY2(static_cast<TValueLabel &>(d.Pane(name)).Elided(), name);

    // The side panel's controls within its view, none cut at its right edge.
    auto *scroll = w->findChild<QScrollArea *>("ScrollControl");
    const QRect view = scroll->viewport()->rect();
    for (const char *name : {"SpinEditFrameAverageCount", "CheckboxDC", "CheckboxETC", "CheckBoxCIE",
                             "GroupWorkModeNormal", "GroupWorkModeExtTrig", "ComboBoxMaxExposureTime", "edtExpTime",
                             "RadioGroupDisplayOptionItem7", "TBSmooth"}) {
        auto *control = w->findChild<QWidget *>(name);
        const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        QVERIFY2(view.contains(place), name);
    }

    const QString picture = ArtefactPath(QStringLiteral("lumeris_default_size_1024x720.png"));
    if (!picture.isEmpty()) QVERIFY(w->screen()->grabWindow(w->winId()).save(picture));
    Button(*w, "TBtnGrabContinue")->trigger();
    // The wavelength-calibration tab in the same room (it works in pixels).
    w->findChild<QToolButton *>("TBUnit")->click();
    auto *sideTabs = w->findChild<QTabWidget *>("PgCtrlCtrl");
    sideTabs->setCurrentIndex(1);
    QCOMPARE(sideTabs->currentIndex(), 1);
    QVERIFY(KeepPicture(*w, QStringLiteral("lumeris_default_size_wavcal_1024x720.png")));
    QVERIFY(s.Messages.Errors.empty());
}

// Each control driven as assistive tools and GUI scripts drive it over
// AT-SPI, through its accessible actions and value, never a click, does what
// its click does: the state change runs the command.
void TestAcquisitionSim::accessibleActionsDoWhatAClickDoes() {
    Session s;
    auto w = s.Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TFrameDisplay &d = *w->FrameDisplay();
    const TSpectrometer &spectrometer = *s.G().Spectrometer;
    TDMInvisual &menus = *w->DMInvisual();
    Chart &chart = d.MainChart();
    auto camera = Session::Camera();
    const auto checked = [&](const char *Item) { return Button(*w, Item)->isChecked(); };
    const auto shown = [&](const char *Dialog) {
        return std::find(s.Dialogs.Shown.begin(), s.Dialogs.Shown.end(), Dialog) != s.Dialogs.Shown.end();
    };
    Button(*w, "TBtnGrabContinue")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() >= 2, 10000);

    enum How { Toggle, Press, Value };
    struct Case {
        const char *Control; // a toolbar item names its button
        How Way;
        std::function<bool()> Done;
    };
    const Case cases[] = {
        {"TBtnViewTable", Toggle, [&] { return d.Page() == TDisplayPage::Table && checked("TBtnViewTable"); }},
        {"TBtnViewCIEGraph", Toggle,
         [&] { return d.Page() == TDisplayPage::CIE && !checked("TBtnViewTable") && checked("TBtnViewCIEGraph"); }},
        {"TBtnViewGraph", Toggle, [&] { return d.Page() == TDisplayPage::Graph && checked("TBtnViewGraph"); }},
        // The page shown cannot be unticked: it stays, and stays ticked.
        {"TBtnViewGraph", Toggle, [&] { return d.Page() == TDisplayPage::Graph && checked("TBtnViewGraph"); }},
        {"tbnCursorVisible", Toggle,
         [&] {
             return chart.IsCursorActive() && checked("tbnCursorVisible") && Button(*w, "tbnCursorInfo")->isEnabled();
         }},
        {"tbnCursorSnap", Toggle,
         [&] { return !chart.CursorSnaps() && !menus.Item("MainMenuViewCursorSnap")->isChecked(); }},
        {"tbnCursorInfo", Toggle,
         [&] { return chart.IsAnnotationActive() && menus.Item("MainMenuViewCursorInfo")->isChecked(); }},
        {"tbnCursorVisible", Toggle,
         [&] { return !chart.IsCursorActive() && !Button(*w, "tbnCursorInfo")->isEnabled(); }},
        {"GroupWorkModeExtTrig", Toggle,
         [&] { return spectrometer.WorkMode == 1 && camera->settings().workMode == 1; }},
        {"GroupWorkModeNormal", Toggle, [&] { return spectrometer.WorkMode == 0 && camera->settings().workMode == 0; }},
        {"CheckBoxCIE", Toggle, [&] { return spectrometer.CIEFlag; }},
        {"SpinEditFrameAverageCount", Value, [&] { return spectrometer.AverageCount == 5; }},
        {"RadioGroupDisplayOptionItem0", Toggle, [&] { return d.DisplayKind() == dkRaw; }},
        // The wavelength-calibration tab's coefficient viewer, modal.
        {"ToolBarCoeffSet", Press, [&] { return shown("FrmWavCalViewer"); }},
    };
    for (const Case &c : cases) {
        QObject *control = nullptr;
        if (QAction *item = Button(*w, c.Control)) {
            for (QToolBar *bar : w->findChildren<QToolBar *>())
                if (QWidget *button = bar->widgetForAction(item)) control = button;
        } else {
            control = w->findChild<QWidget *>(QLatin1String(c.Control));
        }
        QVERIFY2(control, c.Control);
        bool acted = false;
        switch (c.Way) {
        case Toggle: acted = AccessibleToggle(*control); break;
        case Press: acted = DoAccessibleAction(*control, QAccessibleActionInterface::pressAction()); break;
        case Value: acted = SetAccessibleValue(*control, 5); break;
        }
        QVERIFY2(acted, c.Control);
        QTRY_VERIFY2_WITH_TIMEOUT(c.Done(), c.Control, 10000);
    }
    Button(*w, "TBtnGrabContinue")->trigger();
    QVERIFY(s.Messages.Errors.empty());
}

QTEST_MAIN(TestAcquisitionSim)
#include "test_acquisition_sim.moc"

// Frames that arrive while one view is shown update that view's colour
// values only; a save after a change of view, exposure and dark writes the
// values of the arrays it saves, every block of them.
void TestAcquisitionSim::savedColourBelongsToTheSavedArrays() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    TSpectrometer &sp = *s.G().Spectrometer;
    w->findChild<QCheckBox *>("CheckBoxCIE")->click();
    QVERIFY(sp.CIEFlag);
    w->findChild<QCheckBox *>("CheckboxDC")->click();
    QVERIFY(sp.AutoDark);
    Button(*w, "TBtnGrabDrk")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sp.DarkValid, 10000);
    StopSingleGrab();

    d.SelectView(dkDarkSubtracted);
    QAction *cont = Button(*w, "TBtnGrabContinue");
    cont->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() >= 5, 10000);
    d.SelectView(dkAbsIrradiance);
    sp.SetExposureTime(3000);
    QCOMPARE(sp.Exposure, 3000);
    QList<qint32> exposures;
    connect(w.get(), &TFrmMain::frameDispatched, &d, [&](qint32, qint32 Exposure) { exposures << Exposure; });
    QTRY_VERIFY_WITH_TIMEOUT(exposures.count(3000) >= 3, 10000);
    cont->trigger();
    const double heldDarkSubX = sp.DarkSubX;

    const fs::path file = s.Folder.Work / "saved.csv";
    SaveSpectrumFile(file, kv::CsvFileDesc, sp, s.G().Comments);
    const SavedCsv csv = SavedCsv::Read(file);
    double x = 0, y = 0, u = 0, v = 0;
    Chromaticity(DarkSubName, ColumnOnGrid(sp, csv.Columns.at("DarkSub_1")), 0, x, y, u, v);
    QCOMPARE(csv["DrkSub 1931x"], x);
    QCOMPARE(csv["drkSub  1931y"], y);
    QVERIFY2(heldDarkSubX != x, "the window's dark-subtracted values were of an earlier frame");
    Chromaticity(AbsIrradName, ColumnOnGrid(sp, csv.Columns.at("AbsIrrad_1"), sp.AbsRangeStart, sp.AbsRangeEnd), 0, x,
                 y, u, v);
    QCOMPARE(csv["AbsInten 1931x"], x);
    QCOMPARE(csv["AbsInten 1931y"], y);
    QCOMPARE(csv.Values.at("TvR 1931x"), std::string("NAN")); // no reference taken
}

// With the defaults (no dark, dark compensation off) the absolute irradiance
// counts the sensor's dark level as light: the pane, the CIE page and a
// saved file say so; with dark compensation on they do not.
void TestAcquisitionSim::irradianceWithTheSensorsOffsetIsSaidSo() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    TSpectrometer &sp = *s.G().Spectrometer;
    w->findChild<QCheckBox *>("CheckBoxCIE")->click();
    d.SelectView(dkAbsIrradiance);
    const auto grab = [&] {
        const int before = s.Dispatched->count();
        Button(*w, "TBtnGrabOnce")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), before + 1, 10000);
        StopSingleGrab();
        QTRY_VERIFY_WITH_TIMEOUT(d.Pane("PaneIrrad").text() != QStringLiteral("Total Irradiance"), 10000);
    };
    const fs::path file = s.Folder.Work / "saved.csv";
    for (const bool compensated : {false, true}) {
        if (compensated) w->findChild<QCheckBox *>("CheckboxDC")->click();
        QCOMPARE(sp.AutoDark, compensated);
        grab();
        QTRY_COMPARE_WITH_TIMEOUT(d.Pane("PaneIrrad").text().contains("incl. offset"), !compensated, 10000);
        QCOMPARE(d.Pane("PaneIrrad").toolTip().contains(IrradianceOffsetNotice), !compensated);
        d.ShowPage(TDisplayPage::CIE);
        QCOMPARE(
            d.CIESheet().findChild<QPlainTextEdit *>("MemoCIEInfo")->toPlainText().contains(IrradianceOffsetNotice),
            !compensated);
        SaveSpectrumFile(file, kv::CsvFileDesc, sp, s.G().Comments);
        QCOMPARE(kv::ReadFileBytes(file).find(IrradianceOffsetNotice) != std::string::npos, !compensated);
        d.ShowPage(TDisplayPage::Graph);
    }
}

// A frame saved as a data file: the viewer shows the colour values the
// window showed and its CSV holds.
void TestAcquisitionSim::viewerShowsTheWindowsColourOfASavedFrame() {
    Session s;
    auto w = s.Open();
    TSpectrometer &sp = *s.G().Spectrometer;
    w->findChild<QCheckBox *>("CheckBoxCIE")->click();
    QVERIFY(sp.CIEFlag);
    w->findChild<QCheckBox *>("CheckboxDC")->click();
    const int before = s.Dispatched->count();
    Button(*w, "TBtnGrabOnce")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), before + 1, 10000);
    StopSingleGrab();

    const fs::path kvd = s.Folder.Work / "saved.kvd";
    SaveSpectrumFile(kvd, kv::SpectrumDataFileDesc, sp, s.G().Comments);
    const TColourResults viewer = ComputeViewerColour(ReadSpectrumFile(kvd).Content);
    const TColourResults main = ColourResultsOf(sp);
    QVERIFY(std::isfinite(main.Ra));
    QCOMPARE(viewer.CCT, main.CCT);
    QCOMPARE(viewer.Ra, main.Ra);
    for (std::size_t n = 0; n < main.Ri.size(); ++n) QCOMPARE(viewer.Ri[n], main.Ri[n]);
    QCOMPARE(viewer.AbsIrradX, main.AbsIrradX);
    QCOMPARE(viewer.AbsIrradY, main.AbsIrradY);
}

// What a save says of the dark offset and of dark compensation is what the
// frame it holds was grabbed with: DC ticked or unticked, or a dark taken,
// between the grab and the save changes neither the arrays nor what is said
// of them. The lamp gives about 9 uW/cm^2, the sensor's offset some 200 more.
void TestAcquisitionSim::aSaveDescribesTheFrameNotTheSettingsOfTheMoment() {
    enum class Then { TickDC, UntickDC, CloseShutterAndGrabDark };
    struct Case {
        const char *Name;
        Then Between;
        bool SavedDC, Offset;
    } cases[] = {
        {"DC ticked after the grab", Then::TickDC, false, true},
        {"DC unticked after the grab", Then::UntickDC, true, false},
        {"a dark taken after the grab", Then::CloseShutterAndGrabDark, false, true},
    };
    for (const Case &c : cases) {
        Session s;
        auto w = s.Open();
        TFrameDisplay &d = *w->FrameDisplay();
        TSpectrometer &sp = *s.G().Spectrometer;
        QCheckBox *dc = w->findChild<QCheckBox *>("CheckboxDC");
        w->findChild<QCheckBox *>("CheckBoxCIE")->click();
        d.SelectView(dkAbsIrradiance);
        const auto grab = [&](const char *Name) {
            const int before = s.Dispatched->count();
            Button(*w, Name)->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(s.Dispatched->count(), before + 1, 10000);
            StopSingleGrab();
        };
        if (c.Between == Then::UntickDC) dc->click();
        grab("TBtnGrabOnce");
        if (c.Between == Then::CloseShutterAndGrabDark) {
            // The bench's shutter is on GPIO line 1.
            const TGPIOLines line1{true};
            sp.SetGPIOConfig(GPIODirectionByte(line1));
            std::uint8_t in = 0;
            sp.SetGPIOInOut(GPIOOutputByte(line1, line1), in);
            QVERIFY(Session::Camera()->shutterClosed());
            grab("TBtnGrabDrk");
            QTRY_VERIFY_WITH_TIMEOUT(sp.DarkValid, 10000);
        } else {
            dc->click();
        }

        const fs::path file = s.Folder.Work / "saved.csv";
        SaveSpectrumFile(file, kv::CsvFileDesc, sp, s.G().Comments);
        const std::vector<std::string> lines = kv::ReadTextLines(file);
        QVERIFY2(lines.at(18) == (c.SavedDC ? "1" : "0"), c.Name);
        const bool note = std::find(lines.begin(), lines.end(), IrradianceOffsetNotice) != lines.end();
        QVERIFY2(note == c.Offset, c.Name);
        // The saved irradiance itself says whether it holds the offset.
        const SavedCsv csv = SavedCsv::Read(file);
        const double irradiance =
            kv::ParseReal(csv.Values.at("Irradiance").substr(0, csv.Values.at("Irradiance").find('(')))
                .value_or(std::nan(""));
        QVERIFY2((irradiance > 100) == c.Offset, qPrintable(QString("%1: %2").arg(c.Name).arg(irradiance)));
        QVERIFY2(irradiance > 1, c.Name);
    }
}
