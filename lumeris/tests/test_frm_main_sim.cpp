// The main window on the real spectrometer library over the simulated bus,
// whose scenario CTest chooses per case. Each case has a lock folder of its
// own, so the single-instance lock is the one it takes itself.
#include "app_globals.h"
#include "frm_main.h"
#include "key_routes.h"
#include "sim_session.h"
#include "spectrometer.h"

#include "kv_text_files.h"

#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstring>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

using Session = SimSession<>;

QString PaneText(const TFrmMain &W, const char *Name) { return W.findChild<QLabel *>(QLatin1String(Name))->text(); }

QString MenuTitles(const TFrmMain &W) {
    QStringList titles;
    for (const QAction *a : W.menuBar()->actions()) titles << WithoutMnemonic(a->text());
    return titles.join(',');
}

// Runs the probe program in a working folder of its own; its output line.
QString RunProbe(const QProcessEnvironment &Env, int &ExitCode, QString &Errors) {
    QTemporaryDir folder;
    QProcess probe;
    probe.setProcessEnvironment(Env);
    probe.setWorkingDirectory(folder.path());
    probe.start(QStringLiteral(LUMERIS_PROBE), {});
    if (!probe.waitForFinished(90000)) {
        probe.kill();
        probe.waitForFinished();
        ExitCode = -1;
        return QStringLiteral("probe did not finish within 90 s");
    }
    ExitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    Errors = QString::fromLocal8Bit(probe.readAllStandardError());
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
}

} // namespace

class TestFrmMainSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void noDevice();
    void oneDevice();
    void secondProcessFindsNoDevice();
    void refusesToRunWithoutGlib();
    void signalsCloseAsTheUserDoes();
    void signalsCloseTheOpenTool();
    void signalsEndWithUnwritableSettings();
    void soakRefusesAPageThatCannotShow();
    void soakShowsThePageItNames();

  private:
    PrivateRuntimeFolder Runtime_;
};

void TestFrmMainSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

void TestFrmMainSim::noDevice() {
    Session s;
    auto w = s.Open();
    QCOMPARE(s.G().AppState, AppStateNoDevice);
    QCOMPARE(PaneText(*w, "StatusPaneSpectrometerNum"), QStringLiteral("0"));
    QCOMPARE(MenuTitles(*w), QStringLiteral("File,Help"));
    w->close();
    QVERIFY(!fs::exists(s.G().AppDataPath / "para.ini"));
    // The library was released: it opens again in this process.
    auto again = s.Open();
    QCOMPARE(s.G().DeviceCount, 0);
    QVERIFY(s.Messages.Errors.empty());
}

void TestFrmMainSim::oneDevice() {
    for (int round = 0; round < 2; ++round) { // the second proves the close released the engine
        Session s;
        auto w = s.Open();
        QCOMPARE(s.G().AppState, AppStateDevice);
        QCOMPARE(PaneText(*w, "StatusPaneSpectrometerNum"), QStringLiteral("1"));
        QCOMPARE(PaneText(*w, "StatusPaneSpectrometerID"), QStringLiteral("1"));
        QCOMPARE(PaneText(*w, "StatusPaneSpectrometerModuleNo"), QStringLiteral("LYN-3648_24030017"));
        QVERIFY(fs::is_directory(s.G().AppDataPath / "LYN-3648_24030017"));
        QCOMPARE(s.G().Spectrometer->PixelCount, 3648);
        QCOMPARE(MenuTitles(*w), QStringLiteral("File,View,Tools,Setup,Help"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get())); // the engine runs under the window's event loop
        w->close();
        QVERIFY(fs::exists(s.G().AppDataPath / "para.ini"));
        QVERIFY(s.Messages.Errors.empty());
    }
}

// While this process holds the engine, another one starts without a device.
void TestFrmMainSim::secondProcessFindsNoDevice() {
    Session s;
    auto w = s.Open();
    QCOMPARE(s.G().DeviceCount, 1);
    int code = 0;
    QString errors;
    const QString line = RunProbe(QProcessEnvironment::systemEnvironment(), code, errors);
    QCOMPARE(code, 0);
    QCOMPARE(line, QStringLiteral("AppState=2 DeviceCount=0 Menu=File,Help"));
    w->close();

    const QString alone = RunProbe(QProcessEnvironment::systemEnvironment(), code, errors);
    QCOMPARE(alone, QStringLiteral("AppState=3 DeviceCount=1 Menu=File,View,Tools,Setup,Help"));
}

void TestFrmMainSim::refusesToRunWithoutGlib() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
    int code = 0;
    QString errors;
    const QString line = RunProbe(env, code, errors);
    QCOMPARE(code, 1);
    QVERIFY(line.isEmpty());
    QVERIFY2(errors.contains("GLib event loop"), qPrintable(errors));
}

namespace {

// Starts the signal probe in Folder with Args and reads what it prints until
// a line holds Awaited (a minute at most); its output so far.
QString StartProbeUntil(QProcess &Probe, const QString &Folder, const QStringList &Args, const QString &Awaited) {
    Probe.setWorkingDirectory(Folder);
    Probe.start(QStringLiteral(LUMERIS_SIGNAL_PROBE), Args);
    QString out;
    for (int waited = 0; !out.contains(Awaited) && waited < 60; ++waited) {
        if (Probe.waitForReadyRead(1000)) out += QString::fromLocal8Bit(Probe.readAllStandardOutput());
        if (Probe.state() == QProcess::NotRunning) break;
    }
    return out;
}

// Sends Signal and waits (a minute at most) for the probe's own end, with
// exit code 0; its messages.
QString EndBySignal(QProcess &Probe, int Signal, const QString &Name) {
    if (::kill(static_cast<pid_t>(Probe.processId()), Signal) != 0) qFatal("%s: kill failed", qPrintable(Name));
    if (!Probe.waitForFinished(60000)) {
        Probe.kill();
        Probe.waitForFinished();
        qFatal("%s: still running a minute after the signal", qPrintable(Name));
    }
    const QString errors = QString::fromLocal8Bit(Probe.readAllStandardError());
    if (Probe.exitStatus() != QProcess::NormalExit || Probe.exitCode() != 0)
        qFatal("%s: ended with %d: %s", qPrintable(Name), Probe.exitCode(), qPrintable(errors));
    return errors;
}

std::string ParaIni(const QTemporaryDir &Folder) {
    const fs::path para = fs::path(Folder.path().toStdString()) / "AppData" / "para.ini";
    return fs::exists(para) ? kv::ReadFileBytes(para) : std::string();
}

} // namespace

// A logout's SIGHUP or SIGTERM, or a terminal's SIGINT, while grabbing: the
// grab stops, the settings changed since the start are written, and the
// program ends with exit code 0.
void TestFrmMainSim::signalsCloseAsTheUserDoes() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const QString name = QString::fromLatin1(sigabbrev_np(signal));
        QTemporaryDir folder;
        QProcess probe;
        const QString out = StartProbeUntil(probe, folder.path(), {}, QStringLiteral("grabbing"));
        QVERIFY2(out.contains(QStringLiteral("grabbing")),
                 qPrintable(name + ": " + out + QString::fromLocal8Bit(probe.readAllStandardError())));
        EndBySignal(probe, signal, name);
        const std::string text = ParaIni(folder);
        QVERIFY2(text.find("avgNum=7\r\n") != std::string::npos,
                 qPrintable(name + ": " + QString::fromStdString(text)));
    }
}

// A signal while a tool that measures with settings of its own is open
// closes it as the user does: the user's settings are written, not the
// tool's.
void TestFrmMainSim::signalsCloseTheOpenTool() {
    struct Case {
        const char *Item;
        const char *Form;
        bool Etc; // the user's ETC correction, the other way round than the tool's
    };
    for (const Case &c : {Case{"MainMenuToolETC", "FrmETC", true}, Case{"MainMenuToolAIC", "FrmAIC", false},
                          Case{"MainMenuViewETLinearTest", "FrmETLinearTest", false}}) {
        const QString name = QString::fromLatin1(c.Item);
        QTemporaryDir folder;
        QProcess probe;
        const QString open = QStringLiteral("open ") + QLatin1String(c.Form);
        const QString out =
            StartProbeUntil(probe, folder.path(), {name, c.Etc ? QStringLiteral("1") : QStringLiteral("0")}, open);
        QVERIFY2(out.contains(open),
                 qPrintable(name + ": " + out + QString::fromLocal8Bit(probe.readAllStandardError())));
        EndBySignal(probe, SIGTERM, name);
        const std::string text = ParaIni(folder);
        for (const std::string &line : {std::string("avgNum=7\r\n"), std::string("dark_compensate=0\r\n"),
                                        "ETC_Status_Flag=" + std::string(c.Etc ? "1" : "0") + "\r\n"})
            QVERIFY2(text.find(line) != std::string::npos,
                     qPrintable(name + ": no " + QString::fromStdString(line) + " in " + QString::fromStdString(text)));
    }
}

// Settings that cannot be written, and message boxes that wait for a click:
// a signal still ends the program, the message going to stderr.
void TestFrmMainSim::signalsEndWithUnwritableSettings() {
    QTemporaryDir folder;
    // A folder where the settings file belongs cannot be written, even by root.
    fs::create_directories(fs::path(folder.path().toStdString()) / "AppData" / "para.ini");
    QProcess probe;
    const QString out =
        StartProbeUntil(probe, folder.path(), {QStringLiteral("--message-boxes")}, QStringLiteral("grabbing"));
    QVERIFY2(out.contains(QStringLiteral("grabbing")),
             qPrintable(out + QString::fromLocal8Bit(probe.readAllStandardError())));
    const QString errors = EndBySignal(probe, SIGTERM, QStringLiteral("SIGTERM"));
    QVERIFY2(errors.contains(QStringLiteral("Error: The settings cannot be saved")), qPrintable(errors));
}

// Without a wavelength calibration the CIE page cannot show: the soak
// program says so and ends instead of grabbing on another page.
void TestFrmMainSim::soakRefusesAPageThatCannotShow() {
    QTemporaryDir folder;
    QProcess soak;
    soak.setWorkingDirectory(folder.path());
    soak.start(QStringLiteral(LUMERIS_SOAK), {QStringLiteral("cie")});
    QVERIFY(soak.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(soak.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(soak.readAllStandardError());
    QCOMPARE(soak.exitCode(), 2);
    QVERIFY2(!out.contains(QStringLiteral("grabbing")), qPrintable(out));
    QVERIFY2(errors.contains(QStringLiteral("Error: the cie page's action is disabled")), qPrintable(errors));
}

// Each page grabs with that page shown, and says so when asked.
void TestFrmMainSim::soakShowsThePageItNames() {
    for (const QString &page : {QStringLiteral("graph"), QStringLiteral("table"), QStringLiteral("cie")}) {
        QTemporaryDir folder;
        QProcess soak;
        soak.setWorkingDirectory(folder.path());
        soak.start(QStringLiteral(LUMERIS_SOAK), {page});
        const auto line = [&] {
            for (int waited = 0; !soak.canReadLine() && waited < 60; ++waited) soak.waitForReadyRead(1000);
            return QString::fromLocal8Bit(soak.readLine()).trimmed();
        };
        QCOMPARE(line(), QStringLiteral("grabbing on the ") + page + QStringLiteral(" page"));
        soak.write("ping\n");
        const QStringList pong = line().split(u' ');
        QCOMPARE(pong.value(0), QStringLiteral("pong"));
        QCOMPARE(pong.value(3), page);
        soak.write("close\n");
        QVERIFY2(soak.waitForFinished(60000), qPrintable(page));
        QCOMPARE(soak.exitCode(), 0);
        const QString errors = QString::fromLocal8Bit(soak.readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("Error")), qPrintable(errors));
    }
}

QTEST_MAIN(TestFrmMainSim)
#include "test_frm_main_sim.moc"
