// The main window grabbing continuously, recording a time line or running
// the ETC wizard while the simulated spectrometer fails under it: unplugged
// (and plugged in again), its frame endpoint gone silent, or babbling. CTest
// runs each case in front of its fault scenario; the fault comes by itself a
// few seconds after the first frame request.
#include "app_globals.h"
#include "chart.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "frm_etc.h"
#include "frm_main.h"
#include "frm_time_line.h"
#include "grab_controller.h"
#include "kvsim.h"
#include "sim_session.h"
#include "spectrometer.h"
#include "timeline_controller.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

using Session = SimSession<>;

QAction *Button(const TFrmMain &W, const char *Name) { return W.findChild<QAction *>(QLatin1String(Name)); }

template <class T> T *Child(const QObject &Parent, const char *Name) {
    T *c = Parent.findChild<T *>(QLatin1String(Name));
    if (!c) qFatal("no child %s", Name);
    return c;
}

const QString LostText = QString::fromUtf8(DeviceLostText.data(), qsizetype(DeviceLostText.size()));

std::size_t Count(const std::vector<std::string> &Messages, std::string_view Text) {
    return static_cast<std::size_t>(std::count(Messages.begin(), Messages.end(), std::string(Text)));
}

// After the fault every grab button says that the device must be
// reconnected, and a click says it again without touching the chart. The
// device may be back by then ("unplug-replug" brings it back 3 s after it
// left): the window does not take it up again by itself.
void GrabButtonsSayReconnect(FakeUserMessages &Messages, const TFrmMain &W) {
    const auto back = kvsim::bus().now() + std::chrono::seconds(4);
    QTRY_VERIFY_WITH_TIMEOUT(kvsim::bus().now() >= back, 10000);
    for (const char *name :
         {"TBtnGrabOnce", "TBtnGrabOverLay", "TBtnGrabContinue", "TBtnGrabRef", "TBtnGrabDrk", "TBtnGrabTimeLine"})
        QVERIFY2(Button(W, name)->toolTip().contains(LostText), name);
    const int points = W.FrameDisplay()->MainChart().PointCount(0);
    const std::size_t before = Messages.Errors.size();
    for (const char *name : {"TBtnGrabOnce", "TBtnGrabContinue", "TBtnGrabTimeLine"}) {
        Button(W, name)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(Messages.Errors.back(), std::string(DeviceLostText));
    }
    QCOMPARE(Messages.Errors.size(), before + 3);
    QCOMPARE(Button(W, "TBtnGrabContinue")->property("imageIndex").toInt(), ImageGrabStart);
    QCOMPARE(W.FrameDisplay()->MainChart().PointCount(0), points);
    QCOMPARE(Count(Messages.Errors, DeviceErrorText), std::size_t(1));
}

int ShowWithoutWaiting(QDialog &D) {
    D.show();
    return int(QDialog::Accepted);
}

double Mean(const std::vector<double> &V) {
    double sum = 0;
    for (double x : V) sum += x;
    return V.empty() ? 0 : sum / static_cast<double>(V.size());
}

// Runs the fault probe in a working folder of its own in front of Scenario.
struct ProbeRun {
    int ExitCode = -1;
    QString Out, Errors;
};

ProbeRun RunProbe(const QString &Scenario) {
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVUSB_SIM_SCENARIO"), Scenario);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setWorkingDirectory(folder.path());
    probe.start(QStringLiteral(LUMERIS_FAULT_PROBE), {});
    ProbeRun run;
    if (!probe.waitForFinished(90000)) {
        probe.kill();
        probe.waitForFinished();
        run.Errors = QStringLiteral("the program did not end within 90 s");
        return run;
    }
    run.ExitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    run.Out = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    run.Errors += QString::fromLocal8Bit(probe.readAllStandardError());
    return run;
}

} // namespace

class TestDeviceFaultsSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void unplug() { GrabUntilTheDeviceFails(); }
    void unplugReplug() { GrabUntilTheDeviceFails(); }
    void stall() { GrabUntilTheDeviceFails(); }
    void babble() { GrabUntilTheDeviceFails(); }
    void unplugTimeLine() { RecordUntilTheDeviceFails(); }
    void unplugReplugTimeLine() { RecordUntilTheDeviceFails(); }
    void stallTimeLine() { RecordUntilTheDeviceFails(); }
    void babbleTimeLine() { RecordUntilTheDeviceFails(); }
    void unplugEtc() { CalibrateUntilTheDeviceFails(); }
    void unplugReplugEtc() { CalibrateUntilTheDeviceFails(); }
    void stallEtc() { CalibrateUntilTheDeviceFails(); }
    void babbleEtc() { CalibrateUntilTheDeviceFails(); }
    void unplugBeforeTheFirstFrame();
    void programEndsWithExitCodeZero();

  private:
    void GrabUntilTheDeviceFails();
    void RecordUntilTheDeviceFails();
    void CalibrateUntilTheDeviceFails();
    PrivateRuntimeFolder Runtime_;
};

void TestDeviceFaultsSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

// A fault before the first frame leaves the charts empty: the zeros the
// series hold were never measured.
void TestDeviceFaultsSim::unplugBeforeTheFirstFrame() {
    Session s;
    auto w = s.Open();
    w->show();
    TSpectrometer &sp = *s.G().Spectrometer;
    // An exposure longer than the device stays: it leaves before the frame.
    sp.SetExposureTime(5000000);
    QVERIFY2(sp.Exposure >= 4000000, qPrintable(QString::number(sp.Exposure)));
    Button(*w, "TBtnGrabDrk")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(Button(*w, "TBtnGrabOnce")->toolTip().contains(LostText), 30000);
    QCOMPARE(s.Dispatched->count(), 0);
    QVERIFY(!sp.SeriesHeld[0]);
    const TFrameDisplay &d = *w->FrameDisplay();
    for (int i = 0; i < 3; ++i) QCOMPARE(d.MainChart().PointCount(i), 0);
    QCOMPARE(d.BtmChart().PointCount(0), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Count(s.Messages.Errors, DeviceErrorText), std::size_t(1), 10000);
}

// One message, the grab stopped, the spectra kept and saved, a polite close.
void TestDeviceFaultsSim::GrabUntilTheDeviceFails() {
    Session s;
    auto w = s.Open();
    QCOMPARE(s.G().AppState, AppStateDevice);
    w->show();
    QAction *cont = Button(*w, "TBtnGrabContinue");
    cont->trigger();
    QCOMPARE(cont->property("imageIndex").toInt(), ImageGrabStop);
    QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() >= 10, 10000);

    QTRY_COMPARE_WITH_TIMEOUT(s.Messages.Errors.size(), std::size_t(1), 30000);
    QCOMPARE(s.Messages.Errors[0], std::string(DeviceErrorText));
    // Grabbing has stopped: the buttons offer a new grab.
    QCOMPARE(cont->property("imageIndex").toInt(), ImageGrabStart);
    QVERIFY(s.G().GrabMode == TGrabMode::Single);
    for (const char *name : {"TBtnGrabOnce", "TBtnGrabOverLay", "TBtnGrabRef", "TBtnGrabDrk"})
        QVERIFY2(Button(*w, name)->isEnabled(), name);

    // The spectrum the camera sent last stays on the chart and in the series,
    // through two ticks of the window's parameter timer and grabs that no
    // device can serve, which say so.
    const std::vector<double> held = s.G().Spectrometer->Series[0].Raw;
    QVERIFY2(Mean(held) > 100, qPrintable(QString::number(Mean(held))));
    QTRY_COMPARE_WITH_TIMEOUT(w->FrameDisplay()->MainChart().PointCount(0), int(held.size()), 5000);
    GrabButtonsSayReconnect(s.Messages, *w);
    if (QTest::currentTestFailed()) return;
    QSignalSpy ticks(&w->DMInvisual()->TimerPara(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 10000);
    QCOMPARE(w->FrameDisplay()->MainChart().PointCount(0), int(held.size()));
    QVERIFY(s.G().Spectrometer->Series[0].Raw == held);
    const std::size_t shown = s.Messages.Errors.size(); // the fault's and the refusals'

    // ... and can be saved.
    const fs::path file = s.G().DataPath / "after_fault.kvd";
    s.Dialogs.Play = [&](QDialog &D) {
        dynamic_cast<QFileDialog &>(D).selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    Button(*w, "TBtnSave")->trigger();
    s.Dialogs.Play = nullptr;
    QVERIFY(fs::exists(file));
    QVERIFY2(fs::file_size(file) > held.size() * 2, qPrintable(QString::number(fs::file_size(file))));
    QCOMPARE(s.Messages.Errors.size(), shown);

    w->close();
    QVERIFY(fs::exists(s.G().AppDataPath / "para.ini"));
    QCOMPARE(s.Messages.Errors.size(), shown);
}

// A time line of 400 frames at 0.2 s: the fault ends it as a stopped one,
// the frames written kept and counted, the settings free again.
void TestDeviceFaultsSim::RecordUntilTheDeviceFails() {
    Session s;
    auto w = s.Open();
    w->show();
    const fs::path folder = s.G().DataPath / "series";
    fs::create_directories(folder);
    s.G().TimeLineCtrl.SavePath = folder.string() + "/";
    s.Dialogs.Play = ShowWithoutWaiting;
    Button(*w, "TBtnGrabTimeLine")->trigger();
    auto &form = *Child<TFrmTimeLine>(*w, "FrmTimeLine");
    QVERIFY(form.isVisible());
    Child<QLineEdit>(form, "EditSaveName")->setText(QStringLiteral("Data"));
    Child<QLineEdit>(form, "EditFrameCount")->setText(QStringLiteral("400"));
    Child<QLineEdit>(form, "EditInterPacer")->setText(QStringLiteral("0.2"));
    Child<QToolButton>(form, "ToolBtnStart")->click();
    TimeLineController &timeline = form.Controller();
    QCOMPARE(timeline.State(), TimeLineState::Running);

    QTRY_COMPARE_WITH_TIMEOUT(s.Messages.Errors.size(), std::size_t(1), 30000);
    QCOMPARE(s.Messages.Errors[0], std::string(DeviceErrorText));
    QTRY_VERIFY_WITH_TIMEOUT(timeline.State() == TimeLineState::Idle, 5000);
    const auto status = Child<QLineEdit>(form, "EditStatus");
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Stopped")), 10000);
    const int written = timeline.FramesWritten();
    QVERIFY2(written > 0, qPrintable(status->text()));
    QCOMPARE(status->text(), QString::fromStdString(DeviceLostStatus(written)));
    QCOMPARE(int(ListTimeLineFiles(folder).size()), written);
    QVERIFY(Child<QWidget>(form, "PanelMoreSetting")->isEnabled());
    QCOMPARE(s.Messages.Errors.size(), std::size_t(1));
    form.reject();
    GrabButtonsSayReconnect(s.Messages, *w);
}

// The ETC wizard measuring a 30-row list: the fault ends the run with the
// wizard's message, the button ready to start again and named so, and the
// main chart shows the last frame the device sent.
void TestDeviceFaultsSim::CalibrateUntilTheDeviceFails() {
    Session s;
    auto w = s.Open();
    w->show();
    s.Dialogs.Play = ShowWithoutWaiting;
    w->DMInvisual()->Item("MainMenuToolETC")->trigger();
    auto &wizard = *Child<TFrmETC>(*w, "FrmETC");
    QVERIFY(wizard.isVisible());
    Child<QSpinBox>(wizard, "FrmETCEditStartPixel")->setValue(10);
    Child<QSpinBox>(wizard, "FrmETCEditEndPixel")->setValue(20);
    auto *grid = Child<QTableWidget>(wizard, "GridETC");
    QCOMPARE(grid->rowCount(), 30);
    for (int r = 1; r <= 30; ++r) grid->item(r - 1, 2)->setText(QString::number(r * 1000));
    auto *start = Child<QPushButton>(wizard, "BtnStartETC");
    start->click();
    QCOMPARE(start->text(), QStringLiteral("ETC Calib Running...Stop"));
    QCOMPARE(start->accessibleName(), start->text());

    QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("Start ETC Calibration"), 60000);
    QCOMPARE(start->accessibleName(), start->text());
    QTRY_COMPARE_WITH_TIMEOUT(s.Messages.Errors.size(), std::size_t(2), 5000);
    QCOMPARE(Count(s.Messages.Errors, DeviceErrorText), std::size_t(1));
    QCOMPARE(Count(s.Messages.Errors, DeviceLostText), std::size_t(1));
    QVERIFY(!wizard.Wizard().Running());
    QVERIFY2(!wizard.Wizard().Row(1).Output.empty(), "the rows before the fault stay measured");
    QCOMPARE(w->FrameDisplay()->MainChart().PointCount(0), s.G().Spectrometer->PixelCount);
    wizard.reject();
    GrabButtonsSayReconnect(s.Messages, *w);
}

// The program itself, grabbing until the fault and closed then, ends as a
// program should: exit code 0, the message once.
void TestDeviceFaultsSim::programEndsWithExitCodeZero() {
    for (const char *scenario : {"unplug", "unplug-replug", "stall", "babble"}) {
        const ProbeRun run = RunProbe(QLatin1String(scenario));
        const QString context = QStringLiteral("%1: %2 %3").arg(scenario, run.Out, run.Errors);
        QVERIFY2(run.ExitCode == 0, qPrintable(context));
        QVERIFY2(run.Errors.count(QString::fromUtf8(DeviceErrorText.data(), qsizetype(DeviceErrorText.size()))) == 1,
                 qPrintable(context));
        QVERIFY2(run.Out.startsWith(QStringLiteral("frames=")) && run.Out.mid(7).toInt() > 0, qPrintable(context));
    }
}

QTEST_MAIN(TestDeviceFaultsSim)
#include "test_device_faults_sim.moc"
