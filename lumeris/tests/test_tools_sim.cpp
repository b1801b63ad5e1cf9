// The GPIO dialog and the reference/dark setup on the real spectrometer
// library over the simulated bus: the port bytes as the camera receives
// them, and reference and dark spectra taken from the camera's frames,
// saved, and loaded again when the application starts the next time.
#include "app_globals.h"
#include "frm_main.h"
#include "main_forms.h"
#include "kvsim.h"
#include "quellan_api.h"
#include "sim_camera.h"
#include "sim_session.h"
#include "spectrometer.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

using Session = SimSession<>;

// One frame of the camera, grabbed with the window's own button.
void GrabOneFrame(TFrmMain &W) {
    QSignalSpy dispatched(&W, &TFrmMain::frameDispatched);
    W.findChild<QAction *>(QStringLiteral("TBtnGrabOnce"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(dispatched.count() > 0, 20000);
}

template <class T> T *Child(const QObject &Form, const char *Name) {
    T *child = Form.findChild<T *>(QLatin1String(Name));
    if (!child) qFatal("no %s", Name);
    return child;
}

void Click(const QObject &Form, const char *Name) { Child<QAbstractButton>(Form, Name)->click(); }

// The EP1 commands the camera received since the trace was cleared.
std::vector<std::vector<std::uint8_t>> Ep1Commands() {
    std::vector<std::vector<std::uint8_t>> commands;
    for (const kvsim::TraceEntry &e : kvsim::bus().trace())
        if (e.kind == kvsim::TraceEntry::Kind::Write && e.endpoint == 0x01) commands.push_back(e.data);
    return commands;
}

bool Received(const std::vector<std::uint8_t> &Command) {
    const auto commands = Ep1Commands();
    return std::find(commands.begin(), commands.end(), Command) != commands.end();
}

bool SameBits(const kv::T1DRealArray &A, const kv::T1DRealArray &B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(double)) == 0;
}

} // namespace

class TestToolsSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void gpioPortBytes();
    void refDarkSurviveARestart();

  private:
    PrivateRuntimeFolder Runtime_;
};

void TestToolsSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

// Lines 1 and 3 as outputs: direction byte 0xFA; both driven high: output
// byte 0x05; the inputs the camera reports come back in the input boxes.
void TestToolsSim::gpioPortBytes() {
    Session s;
    auto w = s.Open();
    QCOMPARE(s.G().AppState, AppStateDevice);
    const auto camera = Session::Camera();
    QVERIFY(camera);
    camera->setGpioInputs(0x06);
    kvsim::bus().setTracing(true);
    kvsim::bus().clearTrace();
    auto *form = Child<QDialog>(*w, "GPIOForm");

    Child<QCheckBox>(*form, "CheckGroupOutputItem0")->setChecked(true);
    Child<QCheckBox>(*form, "CheckGroupOutputItem2")->setChecked(true);
    Click(*form, "BtnSetGPIOConfig");
    QTRY_COMPARE_WITH_TIMEOUT(int(camera->settings().gpioConfig), 0xFA, 10000);
    QVERIFY(Received({0x40, 0x02, 0x03, 0xFA}));

    Child<QCheckBox>(*form, "CheckBoxOut1")->setChecked(true);
    Child<QCheckBox>(*form, "CheckBoxOut3")->setChecked(true);
    Child<QCheckBox>(*form, "CheckBoxOut2")->setChecked(true); // an input: not driven
    Click(*form, "BtnSetGPIO");
    QCOMPARE(int(camera->settings().gpioOutput), 0x05);
    QVERIFY(Received({0x40, 0x02, 0x01, 0x05}));
    QCOMPARE(int(s.G().Spectrometer->GPIOIn), 0x06);
    for (int line = 1; line <= 4; ++line)
        QCOMPARE(Child<QCheckBox>(*form, qPrintable(QString("CheckBoxIn%1").arg(line)))->isChecked(),
                 line == 2 || line == 3);
    QVERIFY(camera->violations().empty());
    kvsim::bus().setTracing(false);
    w->close();
    QVERIFY(s.Messages.Errors.empty());
}

// Reference and dark spectra taken from the camera's frames are saved from
// the setup dialog, chosen for loading at start, and after a restart of
// the application they are the same to the last bit.
void TestToolsSim::refDarkSurviveARestart() {
    Session s;
    const fs::path ref = s.Folder.Work / "lamp";
    const fs::path dark = s.Folder.Work / "dark";
    kv::T1DRealArray refValues, darkValues;
    {
        auto w = s.Open();
        w->show();
        const auto camera = Session::Camera();
        QVERIFY(camera);
        // The setup dialog as the user works it: Take picks "Save Current
        // Spectrum into ..." and saves that array to the file.
        const auto setup = [&](const char *Take, const char *Save, const char *StartBox, const fs::path &File) {
            s.Dialogs.Play = [&](QDialog &Dialog) {
                if (auto *files = qobject_cast<QFileDialog *>(&Dialog)) {
                    files->selectFile(QString::fromStdString(File.string()));
                    return 1;
                }
                Dialog.show();
                Click(Dialog, Take);
                Click(Dialog, Save);
                Child<QCheckBox>(Dialog, StartBox)->setChecked(true);
                Click(Dialog, "BtnOK");
                Dialog.hide();
                return Dialog.result();
            };
            w->Forms()->MainMenuSetupRefDrkClick();
        };
        GrabOneFrame(*w);
        setup("BitBtnSaveSpectrumToRefArray", "BitBtnSaveRefArrayToFile", "CheckBoxLoadRef", ref);
        QVERIFY(s.G().Spectrometer->RefValid);
        refValues = s.G().Spectrometer->Ref;

        camera->setScene(kvsim::darkScene()); // the lamp off
        GrabOneFrame(*w);
        setup("BitBtnSaveSpectrumToDarkArray", "BitBtnSaveDarkArrayToFile", "CheckBoxLoadDark", dark);
        QVERIFY(s.G().Spectrometer->DarkValid);
        darkValues = s.G().Spectrometer->Dark;
        QVERIFY(!SameBits(refValues, darkValues));
        QVERIFY(std::any_of(refValues.begin(), refValues.end(), [](double v) { return v != 0; }));
        w->close();
    }
    QVERIFY(s.Messages.Errors.empty());
    QCOMPARE(s.G().RefDrkFileCtrl.RefFileName, ref.string() + ".txt");
    QCOMPARE(s.G().RefDrkFileCtrl.DarkFileName, dark.string() + ".txt");

    // The next start reads the settings and the two files.
    AppGlobals again;
    again.SetPaths(s.Folder.Work);
    AppContext ctx{QuellanLibrary(), s.Messages, s.Dialogs, s.Shell, s.Clock};
    TFrmMain w(ctx, again);
    QCOMPARE(again.AppState, AppStateDevice);
    QVERIFY(again.RefDrkFileCtrl.LoadRefOnStart);
    QVERIFY(again.RefDrkFileCtrl.LoadDarkOnStart);
    QVERIFY(again.Spectrometer->RefValid);
    QVERIFY(again.Spectrometer->DarkValid);
    QVERIFY(SameBits(again.Spectrometer->Ref, refValues));
    QVERIFY(SameBits(again.Spectrometer->Dark, darkValues));
    w.close();
    QVERIFY(s.Messages.Errors.empty());
}

QTEST_MAIN(TestToolsSim)
#include "test_tools_sim.moc"
