// The AIC wizard's window as the user works it, on the offscreen platform:
// lamp tables read by the text-table library, chosen in the file dialog, a
// spectrometer on the fake library whose frames come from a programmed lamp
// and response; the wizard's timer runs for real with a short interval.
#include "chart.h"
#include "frm_aic.h"
#include "kv_text_files.h"
#include "tool_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <string>

namespace lumeris {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Pixel i of the 100-pixel spectrometer looks at 360 + 2i nm; the ETC
// calibration is the identity.
void Calibrate(TSpectrometer &S) {
    // The second polynomial undoes the first: pixel 50 gives 360 + 2 * 50 = 460 nm, and 460 nm
    // gives -180 + 0.5 * 460 = pixel 50. Change both together, or the two directions disagree.
    S.SetWavCalPara({1, {360, 2, 0, 0}, {-180, 0.5, 0, 0}});
    TETCCalibPara etc{};
    etc.Valid = 1;
    etc.Slope = 1;
    etc.Degree = 2;
    etc.Coefs[1] = 1;
    S.SetETCCalPara(etc);
}

// A straight line, 1 + 0.002 per nm, so that a polynomial fit of the table can reproduce it and
// the expected coefficients are known beforehand. At 460 nm it gives 1.92.
double Lamp(double Nm) { return 1 + Nm / 500; }

// The window wired to a session, for one test. The response lambda keeps a pointer to this object,
// so it must stay where it was built. The tests declare it after the session, so the window and
// its frame timer go first.
struct Wizard {
    explicit Wizard(ToolSession &S) : Form(S.Ctx, &S.S(), S.Source, S.Files) {
        // Without this the frame dispatch has no AIC request to fill, and each capture would run
        // into its time-out.
        S.Source.Grab.Requesters.AIC = &Form.Request();
        S.Source.PixelResponse = [this](int Pixel, std::int32_t Us) {
            const double nm = 360.0 + 2 * Pixel;
            // A constant dark level of 100 plus light that grows with exposure, 30 * Lamp per
            // millisecond. Pixel 50 at 20000 us gives 100 + 30 * 1.92 * 20 = 1252 with the light
            // on and 100 with it off.
            return 100 + (LightOn ? 30 * Lamp(nm) * Us / 1000.0 : 0.0);
        };
        Form.Wizard().TickInterval = std::chrono::milliseconds(10);
        // Frames arrive from the event loop, as the library's do.
        QObject::connect(&Frames, &QTimer::timeout, [&S] {
            // Frames are delivered only while some are asked for. Stopping this timer is how a
            // test makes a capture wait for ever.
            if (S.Source.Pending > 0) S.Source.Deliver();
        });
        Frames.start(2);
    }
    template <class W> W *C(const char *Name) { return Child<W>(Form, Name); }
    void Click(const char *Name) { QTest::mouseClick(C<QAbstractButton>(Name), Qt::LeftButton); }
    // Starts a step and waits until its button says "Start" again.
    void Acquire(const char *Button) {
        Click(Button);
        // The caption is checked straight after the click, while the frames that end the step need
        // the event loop, which the next check runs. A failed check returns from this helper only,
        // so the calling test goes on.
        QCOMPARE(C<QPushButton>(Button)->text(), QStringLiteral("Wait..."));
        QTRY_COMPARE_WITH_TIMEOUT(C<QPushButton>(Button)->text(), QStringLiteral("Start"), 5000);
    }

    TFrmAIC Form;
    QTimer Frames;
    bool LightOn = true;
};

// Writes a heading and one row for each 10 nm, both ends included: 300 to 600 gives 31 rows. The
// values come from Lamp, so table and simulated light describe the same source. The path returned
// serves as the file dialog's answer.
fs::path WriteTable(ToolSession &S, const char *Name, double From, double To) {
    std::string text = "Wavelength\tIrradiance\r\n";
    for (double nm = From; nm <= To; nm += 10) text += std::to_string(nm) + "\t" + std::to_string(Lamp(nm)) + "\r\n";
    const fs::path file = S.Folder.Work / Name;
    kv::WriteFileAtomically(file, text);
    return file;
}

} // namespace

// Each test builds its own session and window, so none depends on another or on their order. The
// controls are found by object name, so renaming one in the form means renaming it here too.
class TestAicForm : public QObject {
    Q_OBJECT

  private slots:
    void controlsCaptionsAndAccessibleNames();
    void withoutCalibrationsItSaysWhyAndCloses();
    void calibratesAndSavesThroughTheSteps();
    void aTableTheLibraryRefusesIsReportedWithItsReason();
    void closingStopsAWaitAndGivesTheSettingsBack();
    void aTimedOutCaptureSaysSoInFull();
    void lampTablesAndGPIODialogOpenOverTheWizard();
};

// Checks the window as it opens, for a standalone lamp, and then what the switch to a combined
// source enables.
void TestAicForm::controlsCaptionsAndAccessibleNames() {
    ToolSession s;
    Calibrate(s.S());
    Wizard w(s);
    w.Form.show();
    QCOMPARE(w.Form.windowTitle(), QStringLiteral("Absolute Irradiance Calibration"));
    QVERIFY(w.C<QRadioButton>("RadioStandalone")->isChecked());
    QCOMPARE(w.C<QRadioButton>("RadioCombined")->text(), QStringLiteral("Combined light source"));
    QCOMPARE(w.C<QDoubleSpinBox>("EditJointWavelength")->value(), 400.0);
    QVERIFY(!w.C<QWidget>("PanelJointWavlength")->isEnabled());
    QVERIFY(!w.C<QLabel>("LabelFirst")->isVisible());
    QVERIFY(!w.C<QPushButton>("BtnLoadSecondLamp")->isEnabled());
    QVERIFY(w.C<QPushButton>("BtnLoadFirstLamp")->isEnabled());
    QStringList units;
    for (int i = 0; i < w.C<QComboBox>("ComboBoxUnit")->count(); ++i)
        units << w.C<QComboBox>("ComboBoxUnit")->itemText(i);
    QCOMPARE(units, (QStringList{"uW/(cm^2.nm)", "mW/(cm^2.nm)", "W/(m^2.nm)"}));
    QCOMPARE(w.C<QSpinBox>("PolyDegree1")->value(), 8);
    QCOMPARE(w.C<QSpinBox>("EditBoxSize2")->singleStep(), 2);
    QCOMPARE(w.C<QPushButton>("BtnGetRawFirst")->text(), QStringLiteral("Start"));
    QCOMPARE(w.C<QPushButton>("BtnCalc_S")->text(), QStringLiteral("Calc"));
    QCOMPARE(w.C<QToolButton>("BtnUnSmooth1")->toolTip(), QStringLiteral("Undo Smooth"));
    auto *grid = w.C<QTableWidget>("Grid");
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Intensity"));
    QCOMPARE(grid->rowCount(), 4);
    const Chart &chart = *w.C<Chart>("Chart");
    QCOMPARE(chart.AxisTitle(ChartAxis::Left), QStringLiteral("Optical Density [uW/(cm^2.nm)]"));
    QCOMPARE(chart.AxisTitle(ChartAxis::Bottom), QStringLiteral("wavelength(nm)"));
    QStringList series;
    for (int i = 0; i < chart.SeriesCount(); ++i) series << chart.SeriesTitle(i);
    // The order matters as well as the titles: the tests address a series by its position, such as
    // 3 for the second lamp's table and 1 for the first lamp's measured data.
    QCOMPARE(series, (QStringList{"First Lamp", "FirstMeasured Data", "FirstFit", "Second Lamp", "SecondMeasuredData",
                                  "SecondFit"}));
    QVERIFY(!chart.IsSeriesActive(3));
    QCOMPARE(UnnamedControls(w.Form), QStringList());
    KeepPicture(w.Form, QStringLiteral("aic_wizard.png"));

    w.C<QRadioButton>("RadioCombined")->click();
    QVERIFY(w.Form.Wizard().Combined());
    QVERIFY(w.C<QLabel>("LabelFirst")->isVisible());
    QVERIFY(w.C<QPushButton>("BtnLoadSecondLamp")->isEnabled());
    QVERIFY(chart.IsSeriesActive(3));
    // The range captions follow the edit at once, before the button is clicked. The joint
    // wavelength itself belongs to the second lamp: 450.5 nm falls under ">=", not "<".
    w.C<QDoubleSpinBox>("EditJointWavelength")->setValue(450.5);
    QCOMPARE(w.C<QLabel>("LabelFirst")->text(), QStringLiteral("( < 450.5nm)"));
    QCOMPARE(w.C<QLabel>("LabelSecond")->text(), QStringLiteral("( >=450.5nm)"));
    w.Click("BtnJointWavelength");
    QCOMPARE(w.Form.Wizard().JointWavelength(), 450.5);
    // The unit shown is the unit saved, OK clicked or not.
    w.C<QComboBox>("ComboBoxUnit")->setCurrentIndex(2);
    QCOMPARE(w.Form.Wizard().UnitIndex(), 2);
    QCOMPARE(chart.AxisTitle(ChartAxis::Left), QStringLiteral("Optical Density [W/(m^2.nm)]"));
}

void TestAicForm::withoutCalibrationsItSaysWhyAndCloses() {
    ToolSession s;
    Wizard w(s);
    w.Form.show();
    // The window is still up when show returns and closes from the event loop, so the test has to
    // wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Form.isVisible(), 10000);
    QCOMPARE(w.Form.result(), int(QDialog::Rejected));
    // Calibrate was not called, yet one message is expected, not one for each calibration, and it
    // names the wavelength calibration.
    QCOMPARE(s.Messages.Errors.size(), std::size_t{1});
    QVERIFY(s.Messages.Errors[0].find("wavelength calibration") != std::string::npos);
    QVERIFY(s.Source.SubModes.empty());
}

// Goes through one lamp in working order: table, fit, exposure time, light frame, dark frame,
// smoothing, calculation, saving. Each step uses what the earlier ones left, so they cannot be
// reordered freely.
void TestAicForm::calibratesAndSavesThroughTheSteps() {
    ToolSession s;
    Calibrate(s.S());
    Wizard w(s);
    w.Form.show();
    s.Files.Answer = WriteTable(s, "lamp.txt", 300, 600);
    w.Click("BtnLoadFirstLamp");
    // 300 to 600 nm in steps of 10 makes 31 points; the heading line is not one of them.
    QCOMPARE(w.C<QTableWidget>("Grid")->rowCount(), 31);
    QCOMPARE(w.C<QTableWidget>("Grid")->item(1, 0)->text(), QStringLiteral("310"));
    w.C<QSpinBox>("PolyDegree1")->setValue(3);
    w.Click("BtnPolyFitLamp1");
    // A cubic fitted to a straight line finds 1 and 0.002. The comparison stops after these two
    // because the higher terms are near zero and hold only rounding noise.
    QVERIFY(w.C<QPlainTextEdit>("Memo_F")->toPlainText().startsWith(
        "Standard Light Source 1 Curve Fitting Coefficients\nA1:  1\nA2:  0.002\n"));
    w.C<QDoubleSpinBox>("EditETFirst")->setValue(20);
    w.Click("BtnSetETFirst");
    // The edit takes milliseconds, the spectrometer microseconds: 20 becomes 20000.
    QCOMPARE(s.S().Exposure, 20000);
    w.Acquire("BtnGetRawFirst");
    // The lamp goes out between the two captures, so that the dark frame holds just the constant
    // 100.
    w.LightOn = false;
    // While one step waits, the others cannot start.
    w.Click("BtnGetFirstDrk");
    QVERIFY(!w.C<QPushButton>("BtnGetRawFirst")->isEnabled());
    QVERIFY(!w.C<QPushButton>("BtnCalc_f")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(w.C<QPushButton>("BtnGetFirstDrk")->text(), QStringLiteral("Start"), 5000);
    // The simulated signal rises in a straight line over the pixels. A symmetrical average leaves
    // such a line unchanged away from its ends, so pixel 50 keeps its exact value.
    w.Click("BtnSmooth1");
    w.Click("BtnCalc_f");
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors[0].c_str());
    QVERIFY(w.Form.Wizard().AICPara().Valid);
    // Pixel 50 sees 460 nm: light minus dark is 1252 - 100 = 1152, the lamp gives 1.92 and the
    // exposure is 0.02 s, so 1152 / (1.92 * 0.02) = 30000. The lamp's shape cancels out.
    QCOMPARE(w.Form.Wizard().AICPara().Coefs[50], 30000.0);
    QCOMPARE(w.C<Chart>("Chart")->PointCount(1), 100);
    KeepPicture(w.Form, QStringLiteral("aic_wizard_calculated.png"));
    w.Click("BtnSave");
    QCOMPARE(s.Messages.Informations, std::vector<std::string>{"AIC Calibration Coefficients saved to the device."});
    QVERIFY(s.S().AICCalPara.Valid);
    QCOMPARE(s.Quellan.LastSavedAICCount, 100);
}

void TestAicForm::aTableTheLibraryRefusesIsReportedWithItsReason() {
    ToolSession s;
    Calibrate(s.S());
    Wizard w(s);
    w.Form.show();
    const fs::path file = s.Folder.Work / "falling.txt";
    // The wavelengths go back from 500 to 400 before they rise again. Otherwise each line is a
    // readable pair of numbers, so the order is what this file tests.
    kv::WriteFileAtomically(file, "500\t1\n400\t2\n450\t3\n600\t4\n");
    s.Files.Answer = file;
    w.Click("BtnLoadFirstLamp");
    QCOMPARE(s.Messages.Errors.size(), std::size_t{1});
    // Only the wizard's own opening words are compared; the reason after them is the library's
    // text.
    QVERIFY2(s.Messages.Errors[0].starts_with("The standard lamp table cannot be loaded: "),
             s.Messages.Errors[0].c_str());
    QVERIFY(!w.Form.Wizard().Lamp(TAicWizard::FirstLamp).Loaded());
    QCOMPARE(w.C<QTableWidget>("Grid")->item(0, 0), nullptr);
}

void TestAicForm::closingStopsAWaitAndGivesTheSettingsBack() {
    ToolSession s;
    Calibrate(s.S());
    // The exposure time from before the window opened, which closing must bring back in place of
    // the 20 ms set below.
    s.S().SetExposureTime(5000);
    Wizard w(s);
    w.Form.show();
    // Showing the window has both on, and the checks after closing expect both off again.
    QVERIFY(s.S().AutoDark && s.S().ETCStatus);
    w.C<QDoubleSpinBox>("EditETFirst")->setValue(20);
    w.Click("BtnSetETFirst");
    w.C<QSpinBox>("EditTimeOutF")->setValue(2);
    w.Click("BtnGetRawFirst");
    // A time-out of 2 is shown as "2:0" before the first tick has counted it down.
    QCOMPARE(w.C<QPushButton>("BtnGetRawFirst")->text(), QStringLiteral("2:0"));
    // QDialog::reject goes through done, where the window ends the wait and returns the settings.
    w.Form.reject();
    QVERIFY(!w.Form.Wizard().Busy());
    QCOMPARE(w.C<QPushButton>("BtnGetRawFirst")->text(), QStringLiteral("Start"));
    QVERIFY(!s.S().AutoDark);
    QVERIFY(!s.S().ETCStatus);
    QCOMPARE(s.S().Exposure, 5000);
}

// No frame comes: the step's button shows its whole time-out caption.
void TestAicForm::aTimedOutCaptureSaysSoInFull() {
    ToolSession s;
    Calibrate(s.S());
    Wizard w(s);
    // Stopped before the step starts, so that its request stays unanswered until the time-out.
    w.Frames.stop();
    w.Form.show();
    w.C<QDoubleSpinBox>("EditETFirst")->setValue(20);
    w.Click("BtnSetETFirst");
    auto *dark = w.C<QPushButton>("BtnGetFirstDrk");
    w.Click("BtnGetFirstDrk");
    QTRY_COMPARE_WITH_TIMEOUT(dark->text(), QStringLiteral("TimeOut,Restart"), 10000);
    KeepPicture(w.Form, QStringLiteral("aic_wizard_timed_out.png"));
    for (const char *name : {"BtnGetRawFirst", "BtnGetFirstDrk", "BtnGetRawSecond", "BtnGetSecondDrk"}) {
        auto *button = w.C<QPushButton>(name);
        // The other buttons get the caption by hand, which checks their width without waiting for
        // a time-out on each.
        button->setText(dark->text());
        // Neither the button nor its group may cut the caption.
        const int shown = button->visibleRegion().boundingRect().width();
        QVERIFY2(shown >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(name).arg(shown).arg(button->sizeHint().width())));
    }
}

// The lamp table is asked for over the wizard. The GPIO dialog, made by the
// main window, opens over the wizard from either dark step while no capture
// runs, and the keyboard comes back to the button that opened it.
void TestAicForm::lampTablesAndGPIODialogOpenOverTheWizard() {
    ToolSession s;
    Calibrate(s.S());
    QWidget mainWindow;
    // The dialog starts as a child of the main window, so finding the wizard as its parent later
    // proves that the wizard placed it over itself.
    QDialog gpio(&mainWindow);
    gpio.setObjectName(QStringLiteral("GPIOForm"));
    Wizard w(s);
    w.Frames.stop();
    w.Form.show();
    QVERIFY(QTest::qWaitForWindowActive(&w.Form));
    s.Files.Answer = WriteTable(s, "lamp.txt", 300, 600);
    w.Click("BtnLoadFirstLamp");
    QCOMPARE(s.Files.Requests.size(), std::size_t{1});
    QCOMPARE(s.Files.Requests[0].Parent, &w.Form);
    QVERIFY(!s.Files.Requests[0].Save);
    QVERIFY(w.Form.Wizard().Lamp(TAicWizard::FirstLamp).Loaded());

    // Without the application's GPIO dialog there is nothing to open.
    QVERIFY(!w.C<QPushButton>("BtnGPIOFirst")->isEnabled());
    w.Form.SetGPIOForm(&gpio);
    w.C<QRadioButton>("RadioCombined")->click();
    QWidget *over = nullptr;
    // Answers in place of the modal loop. It notes the parent at the moment of opening and really
    // activates the dialog, so that the focus leaves the wizard and has to be brought back.
    s.Dialogs.Answer = [&](QDialog &D) {
        over = D.parentWidget();
        D.show();
        D.activateWindow();
        if (!QTest::qWaitForWindowActive(&D)) qWarning("the GPIO dialog is not active");
        D.hide();
        return int(QDialog::Accepted);
    };
    for (const char *name : {"BtnGPIOFirst", "BtnGPIOSecond"}) {
        auto *button = w.C<QPushButton>(name);
        QVERIFY(button->isEnabled());
        button->setFocus(Qt::TabFocusReason);
        // Cleared for each pass, or the pointer left by the first button would satisfy the check
        // for the second.
        over = nullptr;
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(s.Dialogs.Shown.back(), QStringLiteral("GPIOForm"));
        QCOMPARE(over, &w.Form);
        // The focus returns with the window's activation, which can take a few events, so the
        // check is repeated until it holds.
        QTRY_COMPARE(QApplication::focusWidget(), button);
    }
    // A capture that runs keeps the shutter as it is.
    w.C<QDoubleSpinBox>("EditETFirst")->setValue(20);
    w.Click("BtnSetETFirst");
    w.Click("BtnGetRawFirst");
    // The frame timer is stopped, so the capture cannot finish and the wizard stays busy for the
    // checks below.
    QVERIFY(w.Form.Wizard().Busy());
    QVERIFY(!w.C<QPushButton>("BtnGPIOFirst")->isEnabled());
    QVERIFY(!w.C<QPushButton>("BtnGPIOSecond")->isEnabled());
}

} // namespace lumeris

QTEST_MAIN(lumeris::TestAicForm)
#include "test_aic_form.moc"
