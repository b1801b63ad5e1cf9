// The main window grabbing continuously while the simulated spectrometer
// fails under it: unplugged (and plugged in again), its frame endpoint gone
// silent, or babbling. CTest runs each case in front of its fault scenario;
// the fault comes by itself a few seconds after the first frame request.
#include "app_globals.h"
#include "chart.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "frm_main.h"
#include "grab_controller.h"
#include "sim_session.h"
#include "spectrometer.h"

#include <QAction>
#include <QFileDialog>
#include <QProcess>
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
    void programEndsWithExitCodeZero();

  private:
    void GrabUntilTheDeviceFails();
    PrivateRuntimeFolder Runtime_;
};

void TestDeviceFaultsSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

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
    // through two ticks of the window's parameter timer and a grab that no
    // device serves (which clears the chart for its frame, as every grab does).
    const std::vector<double> held = s.G().Spectrometer->Series[0].Raw;
    QVERIFY2(Mean(held) > 100, qPrintable(QString::number(Mean(held))));
    QTRY_COMPARE_WITH_TIMEOUT(w->FrameDisplay()->MainChart().PointCount(0), int(held.size()), 5000);
    Button(*w, "TBtnGrabOnce")->trigger();
    QSignalSpy ticks(&w->DMInvisual()->TimerPara(), &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 10000);
    QCOMPARE(s.Messages.Errors.size(), std::size_t(1));
    QVERIFY(s.G().Spectrometer->Series[0].Raw == held);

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
    QCOMPARE(s.Messages.Errors.size(), std::size_t(1));

    w->close();
    QVERIFY(fs::exists(s.G().AppDataPath / "para.ini"));
    QCOMPARE(s.Messages.Errors.size(), std::size_t(1));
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
