// Every pixel mode on the real library over the simulated bus: each mode is
// chosen in the pixel-mode editor and grabbed on the 3648-pixel camera, the
// program closes (saving the mode), and starts again with a 1024-pixel
// camera bound instead, where the stored mode must still draw without an
// index error.
#include "app_globals.h"
#include "chart.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "kvsim.h"
#include "spectrometer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

class PlayedDialogs final : public IDialogRunner {
  public:
    int Exec(QDialog &Dialog) override { return Play ? Play(Dialog) : 2; }
    std::function<int(QDialog &)> Play;
};

// One start of the program in the shared working folder, closed (and its
// settings saved) when it ends.
struct Run {
    explicit Run(const fs::path &Work) {
        G.SetPaths(Work);
        W = std::make_unique<TFrmMain>(Ctx, G);
        Dispatched = std::make_unique<QSignalSpy>(W.get(), &TFrmMain::frameDispatched);
        QCoreApplication::sendPostedEvents(W.get());
    }
    ~Run() { W->close(); }
    TSpectrometer &S() const { return *G.Spectrometer; }
    Chart &Main() const { return W->FrameDisplay()->MainChart(); }
    QAction *Button(const char *Name) const { return W->findChild<QAction *>(QLatin1String(Name)); }
    // A linear wavelength calibration, stored with the device, when it has none.
    void Calibrate(double First, double Step) {
        if (S().WavCalPara.Valid) return;
        TWavCalibPara w{};
        w.Valid = 1;
        w.A[0] = First;
        w.A[1] = Step;
        w.B[0] = -First / Step;
        w.B[1] = 1 / Step;
        QCOMPARE(S().SaveWavCalPara(w), 1);
    }

    FakeUserMessages Messages;
    PlayedDialogs Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    AppGlobals G;
    AppContext Ctx{QuellanLibrary(), Messages, Dialogs, Shell, Clock};
    std::unique_ptr<TFrmMain> W;
    std::unique_ptr<QSignalSpy> Dispatched;
};

// The editor played for Mode with settings that reach far along the large
// sensor: P3 and P6 3000..3600, P4 and P5 pixels up to 3647, P7 the
// wavelengths of pixels 3000 and 3600.
int ChooseFarPixels(QDialog &D, int Mode, const TSpectrometer &S) {
    D.show();
    const auto spin = [&D](const QString &Name, int Value) { D.findChild<QSpinBox *>(Name)->setValue(Value); };
    D.findChild<QRadioButton *>(QStringLiteral("RadioGroupPixelModeItem%1").arg(Mode))->click();
    spin(QStringLiteral("EditP1"), 7);
    spin(QStringLiteral("EditP2"), 5);
    spin(QStringLiteral("EditP3StartPixel"), 3000);
    spin(QStringLiteral("EditP3EndPixel"), 3600);
    spin(QStringLiteral("EditP3"), 4);
    const char *words[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    const int pixels[] = {10, 1000, 2000, 3000, 3500, 3647};
    for (int i = 0; i < 6; ++i)
        for (int p : {4, 5}) spin(QStringLiteral("EditP%1Pixel%2").arg(p).arg(QLatin1String(words[i])), pixels[i]);
    spin(QStringLiteral("EditP6StartPixel"), 3000);
    spin(QStringLiteral("EditP6EndPixel"), 3600);
    D.findChild<QLineEdit *>(QStringLiteral("EditP7VarA"))->setText(QString::number(S.Wavelengths[3000], 'f', 3));
    D.findChild<QLineEdit *>(QStringLiteral("EditP7VarB"))->setText(QString::number(S.Wavelengths[3600], 'f', 3));
    D.findChild<QRadioButton *>(QStringLiteral("RadioGroupCalcModeItem3"))->click(); // A/B
    D.findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    return D.result();
}

// Grabs in the current mode: one frame for P0..P3, a few timed points for
// P4..P7; the chart must show points and no failure may have been reported.
void GrabAndCheck(Run &R) {
    const std::uint8_t mode = R.G.PixelModeSetting.Mode;
    if (mode < 4) {
        const int before = R.Dispatched->count();
        R.Button("TBtnGrabOnce")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(R.Dispatched->count() > before, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(R.Main().PointCount(0) > 0, 10000);
    } else {
        QAction *timed = R.Button("TBtnGrabPixelModeTime");
        QVERIFY(timed->isEnabled());
        timed->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(R.Main().PointCount(0) >= 3, 10000);
        timed->trigger();                  // stops the grab before it returns
        QCoreApplication::processEvents(); // what the frames before the stop reported
    }
    QVERIFY2(R.Messages.Errors.empty(), R.Messages.Errors.empty() ? "" : R.Messages.Errors.front().c_str());
}

void UseBus(std::string_view Scenario) {
    kvsim::bus().clear();
    QVERIFY(kvsim::loadScenario(Scenario, kvsim::bus()));
}

} // namespace

class TestPixelModesSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(Runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", Runtime_.path().toLocal8Bit());
    }

    void everyModeThenASmallerSensor() {
        WorkFolder folder;
        fs::create_directories(folder.Work / "AppData");
        fs::create_directories(folder.Work / "Data");
        // The small camera gets its own wavelength calibration first, as a
        // user's would have.
        UseBus("type-5");
        {
            Run small(folder.Work);
            QCOMPARE(small.S().PixelCount, 1024);
            small.Calibrate(350, 0.6);
        }
        // After a restart on the small camera: P3 and P6 ranges it does not
        // have fall back to all pixels; P4, P5 and P7 pixels stay on it.
        constexpr std::array<std::uint8_t, 8> afterRestart{0, 1, 2, 0, 4, 5, 0, 7};
        for (int mode = 1; mode <= 7; ++mode) {
            const QByteArray name = "P" + QByteArray::number(mode);
            UseBus("default");
            {
                Run large(folder.Work);
                QCOMPARE(large.S().PixelCount, 3648);
                large.Calibrate(300, 0.2);
                large.Dialogs.Play = [&large, mode](QDialog &D) { return ChooseFarPixels(D, mode, large.S()); };
                large.W->DMInvisual()->Item("MainMenuSetupPixelMonitor")->trigger();
                QVERIFY2(large.G.PixelModeSetting.Mode == mode, name.constData());
                GrabAndCheck(large);
            }
            UseBus("type-5");
            {
                Run small(folder.Work);
                const TPixelModeSetting &p = small.G.PixelModeSetting;
                QVERIFY2(p.Mode == afterRestart[static_cast<std::size_t>(mode)], name.constData());
                QVERIFY2(std::all_of(p.Pixels.begin(), p.Pixels.end(), [](int x) { return x >= 0 && x < 1024; }),
                         name.constData());
                QVERIFY2(p.PixelA >= 0 && p.PixelA < 1024 && p.PixelB >= 0 && p.PixelB < 1024, name.constData());
                GrabAndCheck(small);
            }
        }
    }

  private:
    QTemporaryDir Runtime_;
};

QTEST_MAIN(TestPixelModesSim)
#include "test_pixel_modes_sim.moc"
