// The pixel-mode editor and the P7 companion as the user works them, on
// the offscreen platform, with a 2048-pixel spectrometer whose wavelength
// axis runs from 350 to 1000 nm.
#include "artefacts.h"
#include "event_log.h"
#include "fake_quellan.h"
#include "form_pixel_monitor.h"
#include "frm_pixel_p7.h"
#include "gui_fakes.h"
#include "spectrometer.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace lumeris {
namespace {

using test::FakeQuellan;
using test::FakeUserMessages;
namespace text = pixel_mode_text;

// A spectrometer on a fake driver. The driver and the file control are declared before the
// spectrometer, which is built on them, so they are destroyed after it.
struct Device {
    explicit Device(bool Calibrated = true) {
        Quellan.Property.PixelCount = 2048;
        Quellan.HasWavCal = Calibrated;
        // The first four coefficients turn a pixel into a wavelength and the last four turn it
        // back. Pixel 2047 gives 350 + 650 = 1000 nm, and 600 nm gives 250 * 2047 / 650 = 787.3,
        // the pixel 787 expected by the P7 tests.
        Quellan.WavCoefs = {350, 650.0 / 2047, 0, 0, -350.0 * 2047 / 650, 2047 / 650.0, 0, 0};
        S = std::make_unique<TSpectrometer>(1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
                                            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, Files, {}});
    }
    FakeQuellan Quellan;
    TSpectrometerRefDrkFileCtrl Files;
    std::unique_ptr<TSpectrometer> S;
};

// The editor on a setting, with its warnings recorded.
struct Editor {
    // The recorder replaces the modal box, which would hold the test in its own event loop until
    // someone closed it.
    explicit Editor(const TSpectrometer *S) : Form(Messages, S, Setting) {
        Form.SetWarningSink([this](QWidget *, std::string_view Text) { Warnings.emplace_back(Text); });
    }
    // Null when the name or the type does not match, which Leave uses to tell spin boxes from line
    // edits.
    template <class T = QWidget> T *Get(const char *Name) { return Form.findChild<T *>(QLatin1String(Name)); }
    void Choose(int Mode) { Get<QRadioButton>(("RadioGroupPixelModeItem" + std::to_string(Mode)).c_str())->click(); }
    // Emits the signal directly, because setValue and setText do not emit it and the edit may not
    // have the focus.
    void Leave(const char *Edit) {
        if (auto *spin = Get<QSpinBox>(Edit)) emit spin->editingFinished();
        if (auto *line = Get<QLineEdit>(Edit)) emit line->editingFinished();
    }
    void Set(const char *Edit, int Value) { Get<QSpinBox>(Edit)->setValue(Value); }
    void Ok() { QTest::mouseClick(Get<QPushButton>("BtnOK"), Qt::LeftButton); }
    int Page() { return Get<QStackedWidget>("PgCtrlPixelMode")->currentIndex(); }

    // Messages and Setting stand before Form, which keeps references to both.
    FakeUserMessages Messages;
    TPixelModeSetting Setting;
    TFormPixelMonitor Form;
    std::vector<std::string> Warnings;
};

} // namespace

// Each slot builds its own device and setting, so no test depends on what another one left behind.
class TestPixelModeForms : public QObject {
    Q_OBJECT
  private slots:
    void showLoadsTheCurrentMode() {
        Device d;
        Editor e(d.S.get());
        // The setting has to be filled before show, which is when the dialog loads it.
        e.Setting.Mode = 4;
        e.Setting.Pixels = {5, 6, 7, 8, 9, 2047};
        e.Form.show();
        QVERIFY(e.Get<QRadioButton>("RadioGroupPixelModeItem4")->isChecked());
        QCOMPARE(e.Page(), 4);
        QCOMPARE(e.Get<QLineEdit>("EditPixelNo")->text(), QStringLiteral("0...2047"));
        QCOMPARE(e.Get<QSpinBox>("EditP4PixelSix")->value(), 2047);
        QCOMPARE(e.Get<QSpinBox>("EditP5PixelTwo")->value(), 20); // another page: the form's own
        QCOMPARE(e.Form.windowTitle(), QStringLiteral("PixelMonitoring Mode"));
        QCOMPARE(e.Get<QRadioButton>("RadioGroupPixelModeItem7")->text(),
                 QStringLiteral("P7:Variable A,B calculation "));
        QVERIFY(e.Form.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void p1AcceptsUpToTheLastPixel() {
        Device d;
        Editor e(d.S.get());
        e.Form.show();
        e.Choose(1);
        QCOMPARE(e.Page(), 1);
        // The pixels run from 0 to 2047, so 2048 is the first value past the end. Leaving the edit
        // only warns; the OK that follows must keep the dialog open and the stored mode at 0.
        e.Set("EditP1", 2048);
        e.Leave("EditP1");
        QCOMPARE(e.Warnings, std::vector<std::string>{std::string(text::PixelRange)});
        e.Ok();
        QVERIFY(e.Form.isVisible());
        QCOMPARE(e.Setting.Mode, std::uint8_t(0));
        e.Set("EditP1", 2047);
        e.Ok();
        QCOMPARE(e.Form.result(), PixelModeResultOK);
        QCOMPARE(e.Setting.Mode, std::uint8_t(1));
        // The pixel typed for P1 is stored as the interval.
        QCOMPARE(e.Setting.Interval, 2047);
    }

    void p3StartAfterEndWarnsAndIsRefused() {
        Device d;
        Editor e(d.S.get());
        e.Form.show();
        e.Choose(3);
        e.Set("EditP3StartPixel", 100);
        e.Set("EditP3EndPixel", 50);
        e.Leave("EditP3StartPixel");
        e.Ok();
        // Two checks with different texts: the first comes from leaving the start edit, the second
        // from OK.
        QCOMPARE(e.Warnings,
                 (std::vector<std::string>{std::string(text::P3StartEnd), std::string(text::StartEndAtOK)}));
        QCOMPARE(e.Setting.Mode, std::uint8_t(0));
        QVERIFY(e.Form.isVisible());
    }

    void p4PixelsOffTheSensorAreRefusedAndDuplicatesOnlyTold() {
        Device d;
        Editor e(d.S.get());
        e.Form.show();
        e.Choose(4);
        e.Set("EditP4PixelThree", 3000);
        e.Ok();
        QCOMPARE(e.Warnings, std::vector<std::string>{std::string(text::PixelRange)});
        QCOMPARE(e.Setting.Mode, std::uint8_t(0));
        // 10 is already the value of another P4 pixel. That is a plain message and not a warning,
        // so it arrives in Messages and OK still accepts the pixels.
        e.Set("EditP4PixelThree", 10);
        e.Leave("EditP4PixelThree");
        QCOMPARE(e.Messages.Informations, std::vector<std::string>{std::string(text::SamePixel)});
        e.Ok();
        QCOMPARE(e.Setting.Mode, std::uint8_t(4));
        QCOMPARE(e.Setting.Pixels[2], 10);
    }

    void p7WithoutCalibrationSnapsBack() {
        Device d(false);
        Editor e(d.S.get());
        e.Setting.Mode = 2;
        e.Form.show();
        // The mode falls back to the stored 2, which runs the click handler a second time; the
        // single warning shows that this second pass is silent.
        e.Choose(7);
        QCOMPARE(e.Warnings, std::vector<std::string>{std::string(text::CalibrateFirst)});
        QVERIFY(e.Get<QRadioButton>("RadioGroupPixelModeItem2")->isChecked());
        QCOMPARE(e.Page(), 2);
    }

    void p7TakesDigitsAndThePointOnly() {
        Device d;
        Editor e(d.S.get());
        e.Form.show();
        e.Choose(7);
        auto *a = e.Get<QLineEdit>("EditP7VarA");
        a->clear();
        // The validator drops the a, the comma and the minus sign one key at a time, which leaves
        // 500.5.
        QTest::keyClicks(a, "5a0,0.-5");
        QCOMPARE(a->text(), QStringLiteral("500.5"));
        // Beyond the 1000 nm at which the axis ends, so OK refuses it.
        e.Get<QLineEdit>("EditP7VarB")->setText(QStringLiteral("1200"));
        e.Ok();
        QCOMPARE(e.Warnings, std::vector<std::string>{std::string(text::OutOfRange)});
        e.Get<QLineEdit>("EditP7VarB")->setText(QStringLiteral("600"));
        e.Get<QRadioButton>("RadioGroupCalcModeItem3")->click();
        e.Ok();
        QCOMPARE(e.Form.result(), PixelModeResultOK);
        QCOMPARE(e.Setting.Mode, std::uint8_t(7));
        QCOMPARE(e.Setting.WavelengthA, 500.5);
        QCOMPARE(e.Setting.CalcMode, std::uint8_t(3));
        // 600 nm falls at 787.3 on the axis and is stored as pixel 787.
        QCOMPARE(e.Setting.PixelB, 787);
    }

    void grabRawDataOnceAnswersSixInP0AndCancelAnswersTwo() {
        Device d;
        {
            Editor e(d.S.get());
            e.Setting.Mode = 3;
            e.Form.show();
            e.Choose(7);
            QTest::mouseClick(e.Get<QPushButton>("BtnPixelP7"), Qt::LeftButton);
            QCOMPARE(e.Form.result(), PixelModeResultP7);
            // The result is P0, although 3 was stored and 7 was chosen on the page.
            QCOMPARE(e.Setting.Mode, std::uint8_t(0));
        }
        Editor e(d.S.get());
        e.Setting.Mode = 3;
        e.Form.show();
        e.Choose(1);
        QTest::mouseClick(e.Get<QPushButton>("BtnCancel"), Qt::LeftButton);
        QCOMPARE(e.Form.result(), PixelModeResultCancel);
        // Choosing P1 changed only the page; the stored mode stays 3 because no OK followed.
        QCOMPARE(e.Setting.Mode, std::uint8_t(3));
    }

    void companionTakesDraggedLinesAndRefusesWavelengthsOffTheAxis() {
        Device d;
        // Starts watching before the window is made, and the inner scope ends before the lines are
        // read, so the first and last lines are its creation and destruction.
        test::LogWatch log;
        TPixelModeSetting setting;
        std::vector<std::string> warnings;
        {
            TFrmPixelP7 p7(d.S.get(), setting);
            p7.SetWarningSink([&](QWidget *, std::string_view Text) { warnings.emplace_back(Text); });
            QSignalSpy closed(&p7, &TFrmPixelP7::closed);
            p7.show();
            auto *a = p7.findChild<QDoubleSpinBox *>("EditP7VarA");
            auto *b = p7.findChild<QDoubleSpinBox *>("EditP7VarB");
            // The setting is not in P7 yet, so the form's own value shows.
            QCOMPARE(a->value(), 400.0);
            p7.ShowDraggedWavelength(0, 546.07432);
            // Off the axis on purpose: the box takes the dragged value as it is, and only OK
            // checks it against the spectrometer.
            p7.ShowDraggedWavelength(1, 1234.5678);
            QCOMPARE(a->value(), 546.074);
            QCOMPARE(b->value(), 1234.57);
            QTest::mouseClick(p7.findChild<QPushButton *>("BtnOK"), Qt::LeftButton);
            QCOMPARE(warnings, std::vector<std::string>{std::string(text::WavelengthOutOfRange)});
            QVERIFY(p7.isVisible());
            QCOMPARE(setting.Mode, std::uint8_t(0));
            b->setValue(600);
            QTest::mouseClick(p7.findChild<QPushButton *>("BtnOK"), Qt::LeftButton);
            QVERIFY(!p7.isVisible());
            // One signal so far: the refused OK did not close the window and so sent none.
            QCOMPARE(closed.count(), 1);
            QCOMPARE(setting.Mode, std::uint8_t(7));
            QCOMPARE(setting.WavelengthA, 546.074);
            QCOMPARE(setting.PixelB, 787);

            // Shown again in P7, it shows the setting; Cancel changes nothing.
            setting.WavelengthB = 650;
            // The accepted OK has left the setting in mode 7, so this time show loads the
            // wavelengths from it.
            p7.show();
            QCOMPARE(b->value(), 650.0);
            b->setValue(700);
            QTest::mouseClick(p7.findChild<QPushButton *>("BtnCancel"), Qt::LeftButton);
            // Cancel sends the signal as well, although the setting keeps 650.
            QCOMPARE(closed.count(), 2);
            QCOMPARE(setting.WavelengthB, 650.0);
            QCOMPARE(p7.windowTitle(), QStringLiteral("Pixel Mode P7: Variable AB"));
        }
        const auto lines = log.Lines();
        QCOMPARE(lines.front(), std::string("Create  TFrmPixelP7"));
        QCOMPARE(lines.back(), std::string("Destroy  TFrmPixelP7"));
    }

    void pictures() {
        Device d;
        Editor e(d.S.get());
        // Opens the dialog directly on the P7 page; the second picture is reached by choosing P4
        // while it is open.
        e.Setting.Mode = 7;
        e.Form.show();
        QVERIFY(test::KeepPicture(e.Form, QStringLiteral("pixel_monitor_p7.png")));
        e.Choose(4);
        QVERIFY(test::KeepPicture(e.Form, QStringLiteral("pixel_monitor_p4.png")));
        TPixelModeSetting setting;
        TFrmPixelP7 p7(d.S.get(), setting);
        p7.show();
        QVERIFY(test::KeepPicture(p7, QStringLiteral("pixel_p7.png")));
        QVERIFY(e.Form.width() > 0);
    }
};

} // namespace lumeris

// Gives the test its own main with a Qt application, which the widgets need.
QTEST_MAIN(lumeris::TestPixelModeForms)
#include "test_pixel_mode_forms.moc"
