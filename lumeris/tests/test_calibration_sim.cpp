// The calibration tools end to end: the main window on the real spectrometer
// library over the simulated bus, whose camera sees a flat light through a
// sensor that falls short of linear. The ETC wizard measures, fits and
// saves; after a restart of the application the linearity test checks the
// corrected output. In front of the simulator's standard lamp, the AIC
// wizard calibrates absolute irradiance from the lamp's table, and after a
// restart the lamp's irradiance and illuminance come out as the table has
// them. Across a restart of the program itself (the test runs again as a
// child process, the simulated camera keeping its memory in KVUSB_SIM_STATE)
// the ETC-calibrated scale is the true one, and a device that comes back
// with another calibration than its file's is loaded whole and said.
// CTest runs each case on its own with its scenario.
#include "aic_wizard.h"
#include "app_globals.h"
#include "chart.h"
#include "cx_colorimetry.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "frm_aic.h"
#include "frm_et_linear_test.h"
#include "frm_etc.h"
#include "frm_main.h"
#include "frm_wav_cal_viewer.h"
#include "kv_polyfit.h"
#include "kv_real_text.h"
#include "kv_text_files.h"
#include "sim_camera.h"
#include "sim_session.h"
#include "spectrometer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

// Shows each form without waiting, so the test works it while the event
// loop runs; Answer, when set, answers the dialog instead.
class ShowingDialogs final : public IDialogRunner {
  public:
    int Exec(QDialog &Dialog) override {
        Shown << Dialog.objectName();
        if (Answer) return Answer(Dialog);
        Dialog.show();
        return QDialog::Accepted;
    }
    std::function<int(QDialog &)> Answer;
    QStringList Shown;
};

// The application, kept in its working folder across restarts.
struct Session : SimSession<ShowingDialogs> {
    Session() { Start(); }
    // The next start of the program in a copy of another run's working
    // folder (its AppData and settings), in a process of its own.
    explicit Session(const fs::path &EarlierWork) {
        fs::copy(EarlierWork, Folder.Work, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Start();
    }
    TFrmMain &Window() { return *W; }
    TSpectrometer &S() { return *G().Spectrometer; }
    // Closes the window (which frees the device and saves the settings) and
    // starts the application again in the same working folder.
    void Restart() {
        W.reset();
        SimSession::Restart();
        Start();
    }
    void Trigger(const char *Item) { W->DMInvisual()->Item(Item)->trigger(); }
    template <class F> F &Form(const char *Name) {
        F *f = W->findChild<F *>(QLatin1String(Name));
        if (!f) qFatal("no form %s", Name);
        return *f;
    }

    std::unique_ptr<TFrmMain> W;

  private:
    void Start() {
        W = Open();
        W->show();
    }
};

// A precondition of the steps below; the case stops here when it fails.
void Require(bool Holds, const char *What) {
    if (!Holds) qFatal("%s", What);
}

template <class T> T *Child(const QObject &Parent, const char *Name) {
    T *c = Parent.findChild<T *>(QLatin1String(Name));
    if (!c) qFatal("no child %s", Name);
    return c;
}

// The light: Rate counts per ms at every pixel, on a 16-bit sensor whose
// signal s comes out as s (1 - 0.05 s / 65535), 3 % short at the target of
// 40000 counts, which the search reaches near 20 ms.
constexpr double Rate = 2000;
constexpr double NonLinearity = 0.05;
constexpr int Target = 40000;
constexpr int FirstPixel = 1000, LastPixel = 2999;

void PrepareCamera() {
    auto camera = Session::Camera();
    QVERIFY(camera);
    camera->setScene(kvsim::spectrumScene([](double) { return Rate; }));
    kvsim::SensorModel sensor = camera->sensor();
    sensor.nonLinearity = NonLinearity;
    camera->setSensor(sensor);
    camera->setNoiseSeed(20240611);
}

// The wizard in automatic mode to the target, then its save; the longest
// exposure of the list it calibrated.
std::int32_t CalibrateEtc(Session &S) {
    S.Trigger("MainMenuToolETC");
    auto &wizard = S.Form<TFrmETC>("FrmETC");
    Require(wizard.isVisible(), "the wizard is shown");
    wizard.Wizard().StepInterval = std::chrono::milliseconds(10);
    Child<QSpinBox>(wizard, "FrmETCEditStartPixel")->setValue(FirstPixel);
    Child<QSpinBox>(wizard, "FrmETCEditEndPixel")->setValue(LastPixel);
    Child<QRadioButton>(wizard, "RadioSetETAuto")->click();
    Child<QSpinBox>(wizard, "EditMaxCCDOutput")->setValue(Target);
    auto *start = Child<QPushButton>(wizard, "BtnStartETC");
    QTest::mouseClick(start, Qt::LeftButton);
    [&] { QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("ETC Calibration Finished"), 90000); }();
    if (!S.Messages.Errors.empty()) qFatal("%s", S.Messages.Errors.front().c_str());
    const TEtcWizard &w = wizard.Wizard();
    // The outputs are those of the model (the dark level that each frame's
    // optical-black pixels give carries some noise).
    for (int r = 1; r <= w.RowCount(); ++r) {
        const double t = std::stod(w.Row(r).Exposure);
        const double signal = Rate * t / 1000;
        const double model = signal * (1 - NonLinearity * signal / 65535);
        const double output = std::stod(w.Row(r).Output);
        if (std::abs(output - model) > 0.002 * model + 3) qFatal("row %d: %g counts, the model %g", r, output, model);
    }
    const double top = std::stod(w.Row(w.RowCount()).Output);
    if (top < Target || top > 1.02 * Target) qFatal("the search ended at %g counts", top);
    QTest::mouseClick(Child<QPushButton>(wizard, "btnFrmETCSave"), Qt::LeftButton);
    if (S.Messages.Informations !=
        std::vector<std::string>{"ETC Calibration Coefficients and Data saved to the device."})
        qFatal("the save was not reported as done");
    wizard.reject();
    return w.MaxExposure();
}

// Fifteen exposures up to Longest in steps of the device's minimum.
std::int32_t StepUpTo(const TSpectrometer &S, std::int32_t Longest) {
    const std::int32_t min = std::max(S.MinExposureTime, 1);
    return std::max(Longest / 15 / min * min, min);
}

// The linearity test over 15 exposures inside the calibrated range; the
// mean corrected output per microsecond at each.
std::vector<double> RunLinearityTest(Session &S, std::int32_t Step) {
    S.Trigger("MainMenuViewETLinearTest");
    auto &tool = S.Form<TFrmETLinearTest>("FrmETLinearTest");
    tool.Test().Wait = std::chrono::milliseconds(10);
    Child<QSpinBox>(tool, "edtStartPixel")->setValue(FirstPixel);
    Child<QSpinBox>(tool, "edtEndPixel")->setValue(LastPixel);
    auto *grid = Child<QTableWidget>(tool, "StrGridETLinearTest");
    for (int r = 1; r <= 15; ++r) grid->item(r - 1, 2)->setText(QString::number(r * Step));
    auto *start = Child<QPushButton>(tool, "btnStart");
    QTest::mouseClick(start, Qt::LeftButton);
    [&] { QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("Start Test"), 60000); }();
    std::vector<double> perMicrosecond;
    for (const TChartPoint &p : tool.Test().Points()) perMicrosecond.push_back(p.Y / p.X);
    return perMicrosecond;
}

// The largest departure from the mean, relative.
double Spread(const std::vector<double> &V) {
    double mean = 0;
    for (double v : V) mean += v;
    mean /= static_cast<double>(V.size());
    double worst = 0;
    for (double v : V) worst = std::max(worst, std::abs(v / mean - 1));
    return worst;
}

// With the same light the corrected output grows as the exposure: Calib / t
// is one constant over the calibrated range.
void CheckLinearAfterRestart(Session &S, std::int32_t Longest) {
    S.Restart();
    TSpectrometer &s = S.S();
    QVERIFY(s.ETCCalPara.Valid);
    s.SetAverageFrameNum(15);
    QCOMPARE(s.SetAutoDarkStatus(true), 1);
    // The uncorrected sensor falls short as the exposure grows...
    QCOMPARE(s.SetETCStatus(false), 1);
    const std::int32_t step = StepUpTo(s, Longest);
    qInfo("minimum exposure %d us, calibrated up to %d us, tested in steps of %d us", s.MinExposureTime, Longest, step);
    const auto raw = RunLinearityTest(S, step);
    QCOMPARE(raw.size(), std::size_t{15});
    QVERIFY2(Spread(raw) > 0.01, qPrintable(QString::number(Spread(raw))));
    // ...and corrected it does not.
    QCOMPARE(s.SetETCStatus(true), 1);
    const auto corrected = RunLinearityTest(S, step);
    QCOMPARE(corrected.size(), std::size_t{15});
    qInfo("Calib / t departs from its mean by up to %.3f %% uncorrected, %.3f %% corrected", 100 * Spread(raw),
          100 * Spread(corrected));
    QVERIFY2(Spread(corrected) < 0.002, qPrintable(QString::number(Spread(corrected))));
    QVERIFY(S.Messages.Errors.empty());
}

// ---- Absolute irradiance --------------------------------------------------------------

// The standard lamp of the scenario, by Planck's law of the test's own:
// spectral irradiance in uW/(cm^2 nm), scaled at 560 nm.
double LampIrradiance(double Nm, double Kelvin = kvsim::kStandardLampKelvin,
                      double At560 = kvsim::kStandardLampAt560nm) {
    const auto planck = [Kelvin](double nm) {
        const double m = nm * 1e-9;
        return 1 / (std::pow(m, 5) * std::expm1(1.438776877e-2 / (m * Kelvin)));
    };
    return At560 * planck(Nm) / planck(560);
}

// What the spectrometer makes of one unit of irradiance: counts per second.
double TrueResponse(double Nm) { return 1000 * kvsim::kStandardLampResponse * kvsim::sensorResponse(Nm); }

struct LampTable {
    double Kelvin = kvsim::kStandardLampKelvin;
    double At560 = kvsim::kStandardLampAt560nm;
    double From = 380, To = 1000, Step = 5;
    double At(double Nm) const { return LampIrradiance(Nm, Kelvin, At560); }
};

// The certificate of a lamp as a two-column text file.
fs::path WriteLampTable(Session &S, const char *Name, const LampTable &T) {
    std::string text = "Wavelength(nm)\tIrradiance(uW/(cm^2 nm))\r\n";
    for (double nm = T.From; nm <= T.To + 1e-9; nm += T.Step)
        text += kv::FormatGeneral15(nm) + "\t" + kv::FormatGeneral15(T.At(nm)) + "\r\n";
    const fs::path file = S.Folder.Work / Name;
    kv::WriteFileAtomically(file, text);
    return file;
}

// Clicks Button of Caller and chooses File in the file dialog that opens,
// which must open over Caller.
void ChooseInFileDialog(Session &S, QWidget &Caller, const char *Button, const fs::path &File) {
    QWidget *parent = nullptr;
    S.Dialogs.Answer = [&](QDialog &D) {
        parent = D.parentWidget();
        dynamic_cast<QFileDialog &>(D).selectFile(QString::fromStdString(File.string()));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(Child<QAbstractButton>(Caller, Button), Qt::LeftButton);
    S.Dialogs.Answer = nullptr;
    if (parent != &Caller) qFatal("the file dialog of %s is not over its window", Button);
}

// The user has calibrated the wavelength axis (the camera's own, and its
// inverse fitted) and the linearity (a linear sensor: the identity).
void CalibrateAxisAndLinearity(Session &S) {
    auto camera = Session::Camera();
    Require(camera != nullptr, "a simulated camera");
    camera->setNoiseSeed(20241217);
    const kvsim::WavelengthAxis axis = camera->wavelengthAxis();
    TSpectrometer &s = S.S();
    std::vector<double> nm, pixel;
    for (int p = 0; p < s.PixelCount; ++p) {
        nm.push_back(axis.wavelength(p));
        pixel.push_back(p);
    }
    const kv::TPolyCoefs b = kv::FitPolynomial(s.PixelCount, 4, nm, pixel);
    TWavCalibPara wavcal{1, {}, {}};
    for (int k = 0; k < 4; ++k) {
        wavcal.A[k] = axis.coefficients[static_cast<std::size_t>(k)];
        wavcal.B[k] = b[static_cast<std::size_t>(k)];
    }
    Require(s.SaveWavCalPara(wavcal) == 1, "the wavelength calibration is saved");
    TETCCalibPara etc{};
    etc.Valid = 1;
    etc.Slope = 1;
    etc.Degree = 2;
    etc.Coefs[1] = 1;
    Require(s.SaveETCCalPara(etc) == 1, "the ETC calibration is saved");
    s.SetAverageFrameNum(20);
}

TFrmAIC &OpenAicWizard(Session &S) {
    S.Trigger("MainMenuToolAIC");
    auto &wizard = S.Form<TFrmAIC>("FrmAIC");
    if (!S.Messages.Errors.empty()) qFatal("%s", S.Messages.Errors.front().c_str());
    Require(wizard.isVisible(), "the wizard is shown");
    wizard.Wizard().TickInterval = std::chrono::milliseconds(20);
    return wizard;
}

void Click(QWidget &Form, const char *Name) { QTest::mouseClick(Child<QAbstractButton>(Form, Name), Qt::LeftButton); }

// Starts an acquisition and waits until its button says "Start" again.
void Acquire(QWidget &Form, const char *Button) {
    auto *button = Child<QPushButton>(Form, Button);
    QTest::mouseClick(button, Qt::LeftButton);
    Require(button->text() == QStringLiteral("Wait..."), "the acquisition waits for its frame");
    QTRY_VERIFY_WITH_TIMEOUT(button->text() != QStringLiteral("Wait..."), 60000);
    if (button->text() != QStringLiteral("Start")) qFatal("%s ended with %s", Button, qPrintable(button->text()));
}

// One lamp's steps 3 to 7: its table, a fit with 12 terms, the exposure,
// raw data of Scene, dark data with the lamp covered, box-car 15 and the
// coefficients.
struct LampSteps {
    const char *Load, *Degree, *Fit, *Exposure, *SetExposure, *Raw, *Dark, *Box, *Smooth, *Calc;
};
constexpr LampSteps FirstSteps{"BtnLoadFirstLamp", "PolyDegree1",    "BtnPolyFitLamp1", "EditETFirst", "BtnSetETFirst",
                               "BtnGetRawFirst",   "BtnGetFirstDrk", "EditBoxSize1",    "BtnSmooth1",  "BtnCalc_f"};
constexpr LampSteps SecondSteps{"BtnLoadSecondLamp", "PolyDegree2",     "BtnPolyfitLamp2", "EditETSecond",
                                "BtnSetETSecond",    "BtnGetRawSecond", "BtnGetSecondDrk", "EditBoxSize2",
                                "BtnSmooth2",        "BtnCalc_S"};

// Covers the lamp (true) or uncovers it.
using Cover = std::function<void(bool)>;

void CalibrateLamp(Session &S, TFrmAIC &Wizard, const LampSteps &Steps, const fs::path &Table, const Cover &Covered,
                   double ExposureMs) {
    ChooseInFileDialog(S, Wizard, Steps.Load, Table);
    Child<QSpinBox>(Wizard, Steps.Degree)->setValue(12);
    Click(Wizard, Steps.Fit);
    Child<QDoubleSpinBox>(Wizard, Steps.Exposure)->setValue(ExposureMs);
    Click(Wizard, Steps.SetExposure);
    Covered(false);
    Acquire(Wizard, Steps.Raw);
    Covered(true);
    Acquire(Wizard, Steps.Dark);
    Covered(false);
    Child<QSpinBox>(Wizard, Steps.Box)->setValue(15);
    Click(Wizard, Steps.Smooth);
    Click(Wizard, Steps.Calc);
    if (!S.Messages.Errors.empty()) qFatal("%s", S.Messages.Errors.front().c_str());
}

// A hand over the lamp: the scene itself changes.
Cover ByHand(const kvsim::Scene &Lamp) {
    return [Lamp](bool Covered) { Session::Camera()->setScene(Covered ? kvsim::darkScene() : Lamp); };
}

// The bench's shutter in the shown GPIO dialog, as the README has it:
// GPIO1 an output ("Set Config"), Out1 checked to close the shutter and
// unchecked to open it ("Set IO Port"), then "OK".
void SetShutter(QDialog &Form, bool Closed) {
    const auto click = [&](const char *Name) { QTest::mouseClick(Child<QAbstractButton>(Form, Name), Qt::LeftButton); };
    if (!Child<QCheckBox>(Form, "CheckGroupOutputItem0")->isChecked()) click("CheckGroupOutputItem0");
    click("BtnSetGPIOConfig");
    if (Child<QCheckBox>(Form, "CheckBoxOut1")->isChecked() != Closed) click("CheckBoxOut1");
    click("BtnSetGPIO");
    click("BtnOK");
    if (Form.isVisible()) qFatal("the GPIO dialog stays open");
    if (Session::Camera()->shutterClosed() != Closed) qFatal("the shutter did not follow GPIO line 1");
}

// The bench's shutter, closed by driving GPIO line 1 high from the GPIO
// dialog of the main window's Setup menu.
Cover ByShutter(Session &S) {
    return [&S](bool Covered) {
        S.Trigger("MainMenuSetupGPIO");
        SetShutter(S.Form<QDialog>("GPIOForm"), Covered);
    };
}

// The same shutter from the wizard's dark step, whose GPIO button opens the
// dialog over the wizard.
Cover ByShutterFromTheWizard(Session &S, TFrmAIC &Wizard, const char *Button) {
    return [&S, &Wizard, Button](bool Covered) {
        const qsizetype shown = S.Dialogs.Shown.size();
        Click(Wizard, Button);
        if (S.Dialogs.Shown.size() != shown + 1 || S.Dialogs.Shown.back() != QStringLiteral("GPIOForm"))
            qFatal("%s opens no GPIO dialog", Button);
        auto &form = S.Form<QDialog>("GPIOForm");
        if (form.parentWidget() != &Wizard) qFatal("the GPIO dialog is not over the wizard");
        SetShutter(form, Covered);
    };
}

// A picture of the wizard for people to look at.
void SavePicture(QWidget &Form, const char *Name) {
    const QString folder = qEnvironmentVariable("KV_ARTEFACTS_DIR");
    if (folder.isEmpty()) return;
    QCoreApplication::processEvents(); // charts redraw on the next pass of the event loop
    Form.grab().save(folder + u'/' + QLatin1String(Name));
}

void SaveAic(Session &S, TFrmAIC &Wizard) {
    Require(Wizard.Wizard().AICPara().Valid, "the coefficients are calculated");
    Click(Wizard, "BtnSave");
    if (S.Messages.Informations != std::vector<std::string>{"AIC Calibration Coefficients saved to the device."})
        qFatal("the save was not reported as done");
}

// Mean and standard error of V.
std::pair<double, double> MeanAndError(const std::vector<double> &V) {
    double mean = 0;
    for (double v : V) mean += v;
    mean /= static_cast<double>(V.size());
    double squares = 0;
    for (double v : V) squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / static_cast<double>(V.size() - 1) / static_cast<double>(V.size()))};
}

// The worst departure of Ratio from 1 over 5 nm bins of the pixels First..Last,
// and over single pixels.
struct Departure {
    double Bins = 0, Pixels = 0;
};
Departure WorstDeparture(const std::vector<double> &Ratio, const std::vector<double> &Nm) {
    Departure d;
    std::vector<double> bin;
    double binStart = Nm.front();
    const auto close = [&] {
        if (!bin.empty()) d.Bins = std::max(d.Bins, std::abs(MeanAndError(bin).first - 1));
        bin.clear();
    };
    for (std::size_t i = 0; i < Ratio.size(); ++i) {
        if (Nm[i] >= binStart + 5) {
            close();
            binStart = Nm[i];
        }
        bin.push_back(Ratio[i]);
        d.Pixels = std::max(d.Pixels, std::abs(Ratio[i] - 1));
    }
    close();
    return d;
}

// One grab of the given kind with the scene in front of the camera. The
// grab before ends first: the library ends a single grab only with its next
// frame, which would otherwise go into this one, showing the scene before.
void GrabAsItIs(Session &S, const char *Button) {
    S.Ctx.Quellan.StopFrameGrab();
    const int before = S.Dispatched->count();
    QAction *action = S.Window().findChild<QAction *>(QLatin1String(Button));
    Require(action != nullptr, Button);
    action->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(S.Dispatched->count() > before, 20000);
}

void Grab(Session &S, const char *Button, const kvsim::Scene &Scene) {
    S.Ctx.Quellan.StopFrameGrab();
    Session::Camera()->setScene(Scene);
    GrabAsItIs(S, Button);
}

// The settings irradiance is measured with after a calibration (20
// averages, dark compensation, ETC and colour on, 25 ms), and the dark
// taken under them.
void MeasureWithDarkCompensation(Session &S) {
    TSpectrometer &sp = S.S();
    sp.SetAverageFrameNum(20);
    Require(sp.SetAutoDarkStatus(true) == 1, "dark compensation is on");
    Require(sp.SetETCStatus(true) == 1, "the ETC correction is on");
    Require(sp.SetCIEFlag(true) == 1, "colour is on");
    Require(sp.SetExposureTime(25000) == 25000, "the exposure is 25 ms");
    Grab(S, "TBtnGrabDrk", kvsim::darkScene());
    Require(sp.DarkValid, "a dark is taken");
}

// ---- Across a restart of the program ---------------------------------------------------

// The mean calibrated output per microsecond over the reference pixels in
// one frame of the flat light at Exposure, with the ETC correction on, and
// the raw and calibrated spectra of that frame.
struct ScaleReading {
    double PerMicrosecond = 0;
    kv::T1DRealArray Raw, Calib;
};
ScaleReading ReadCalibratedScale(Session &S, std::int32_t Exposure) {
    TSpectrometer &s = S.S();
    s.SetAverageFrameNum(15);
    if (s.SetAutoDarkStatus(true) != 1 || s.SetETCStatus(true) != 1) qFatal("the ETC correction does not switch on");
    if (s.SetExposureTime(Exposure) != Exposure) qFatal("the exposure %d us is refused", Exposure);
    Grab(S, "TBtnGrabOnce", kvsim::spectrumScene([](double) { return Rate; }));
    ScaleReading r{0, s.Series[0].Raw, s.Series[0].Calib};
    for (int p = FirstPixel; p <= LastPixel; ++p) r.PerMicrosecond += r.Calib[static_cast<std::size_t>(p)];
    r.PerMicrosecond /= (LastPixel - FirstPixel + 1) * static_cast<double>(Exposure);
    return r;
}

// What the calibration must make of the flat light: the output grows as the
// exposure, on the line from the origin through the top of the calibrated
// range (the wizard's slope), where the sensor gave its model's output.
double TrueScale(std::int32_t Longest) {
    const double top = Rate * Longest / 1000;
    return top * (1 - NonLinearity * top / 65535) / Longest;
}

// The exposure of the scale readings: inside the calibrated range, away
// from its ends.
std::int32_t ReadingExposure(const TSpectrometer &S, std::int32_t Longest) {
    const std::int32_t min = std::max(S.MinExposureTime, 1);
    return std::max(Longest / 2 / min * min, min);
}

// Runs this program again with one test function, in an environment of
// its own; its output when it fails.
void RunChild(const char *Function, const QProcessEnvironment &Env) {
    QProcess child;
    child.setProcessEnvironment(Env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(Function)});
    QVERIFY2(child.waitForStarted(), Function);
    QVERIFY2(child.waitForFinished(280000), Function);
    const QByteArray output = child.readAll();
    qInfo("%s", output.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestCalibrationSim::" + QByteArray(Function)), output.constData());
}

} // namespace

class TestCalibrationSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void etcTableMode();
    void etcPolynomialMode();
    void linearityTableExportAndStop();
    void wavelengthEditSurvivesRestart();
    void etcScaleSurvivesAProgramRestart();
    void etcScaleSurvivesAProgramRestartChild();
    void wavelengthEditSurvivesAProgramRestart();
    void wavelengthEditSurvivesAProgramRestartChild();
    void deviceCalibratedElsewhereIsLoadedWhole();
    void deviceCalibratedElsewhereIsLoadedWholeChild();
    void aicStandaloneGivesTheLampsIrradianceAfterRestart();
    void aicCombinedIsContinuousAtTheJoint();
    void aicWithTheBenchShutterGivesTheLampsIrradiance();
    void colourValuesAfterCoefficientsTypedWhileRunning();
    void aicThroughTheWindowAloneOnTheBench();

  private:
    PrivateRuntimeFolder Runtime_;
};

void TestCalibrationSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

// A spectrometer that keeps its calibration in the file: after the restart
// the table is loaded and the correction interpolates in it.
void TestCalibrationSim::etcTableMode() {
    Session s;
    PrepareCamera();
    const std::int32_t longest = CalibrateEtc(s);
    QCOMPARE(s.S().ETCCalData.Count, 30);
    const std::string file = kv::ReadFileBytes(s.S().DeviceDir / "CalibrationPara.xml");
    QVERIFY(file.find("<ETCDATA") != std::string::npos);
    CheckLinearAfterRestart(s, longest);
}

// A model that keeps its calibration in its EEPROM: after the restart the
// device's ETC parameters are those of the file, which brings their table.
void TestCalibrationSim::etcPolynomialMode() {
    Session s;
    PrepareCamera();
    const std::int32_t longest = CalibrateEtc(s);
    CheckLinearAfterRestart(s, longest);
}

void TestCalibrationSim::linearityTableExportAndStop() {
    Session s;
    PrepareCamera();
    const std::int32_t step = StepUpTo(s.S(), 15 * 1000);
    const auto points = RunLinearityTest(s, step);
    QCOMPARE(points.size(), std::size_t{15});
    auto &tool = s.Form<TFrmETLinearTest>("FrmETLinearTest");
    const fs::path file = s.Folder.Work / "linearity.txt";
    s.Dialogs.Answer = [&](QDialog &D) {
        dynamic_cast<QFileDialog &>(D).selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    Child<QAction>(tool, "SavetoTextFile1")->trigger();
    s.Dialogs.Answer = nullptr;
    const std::string text = kv::ReadFileBytes(file);
    const auto lines = kv::SplitLines(text);
    QCOMPARE(lines.size(), std::size_t{16});
    QCOMPARE(lines[0], std::string_view("expTime,CCD Value"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        QCOMPARE(lines[i].size(), std::size_t{46});
        QCOMPARE(lines[i].substr(0, 23),
                 std::string_view(kv::FormatScientific23(double(step) * static_cast<double>(i))));
    }
    QVERIFY(text.ends_with("\r\n"));

    // Stopped after a few rows: the rows measured and the points agree.
    auto *start = Child<QPushButton>(tool, "btnStart");
    QTest::mouseClick(start, Qt::LeftButton);
    auto *grid = Child<QTableWidget>(tool, "StrGridETLinearTest");
    QTRY_VERIFY_WITH_TIMEOUT(!grid->item(3, 1)->text().isEmpty(), 30000);
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(start->text(), QStringLiteral("Start Test"));
    QTest::qWait(500); // a frame on its way is not taken
    int filled = 0;
    for (int r = 0; r < 15; ++r) filled += !grid->item(r, 1)->text().isEmpty();
    QCOMPARE(static_cast<std::size_t>(filled), tool.Test().Points().size());
    QVERIFY(filled >= 4 && filled < 15);
    QVERIFY(s.Messages.Errors.empty());
}

namespace {

// Sets a1 to 0.1912345678901 in the wavelength coefficient viewer and
// saves it with OK, as a user does.
void EditCoefficientA1(Session &s) {
    s.Trigger("MainMenuViewWavCal");
    auto &viewer = s.Form<TFrmWavCalViewer>("FrmWavCalViewer");
    QTest::mouseClick(Child<QLabel>(viewer, "LabelA1"), Qt::LeftButton);
    auto *edit = Child<QLineEdit>(viewer, "Edit");
    edit->setText(QStringLiteral("0.1912345678901"));
    QTest::keyClick(edit, Qt::Key_Return);
    s.Dialogs.Answer = [](QDialog &D) { return D.inherits("QMessageBox") ? int(QMessageBox::Ok) : 0; };
    QTest::mouseClick(Child<QPushButton>(viewer, "BitBtnOK"), Qt::LeftButton);
    s.Dialogs.Answer = nullptr;
    QCOMPARE(viewer.result(), int(QDialog::Accepted));
    QVERIFY(s.Messages.Errors.empty());
}

} // namespace

// An edited wavelength coefficient is saved to the device and reads back
// the same after a restart.
void TestCalibrationSim::wavelengthEditSurvivesRestart() {
    Session s;
    EditCoefficientA1(s);
    if (QTest::currentTestFailed()) return;
    const double before[] = {s.S().WavCalPara.A[0], s.S().WavCalPara.A[2], s.S().WavCalPara.B[1]};

    s.Restart();
    QCOMPARE(s.S().WavCalPara.A[1], 0.1912345678901);
    QCOMPARE(s.S().WavCalPara.A[0], before[0]);
    QCOMPARE(s.S().WavCalPara.A[2], before[1]);
    QCOMPARE(s.S().WavCalPara.B[1], before[2]);
    s.Trigger("MainMenuViewWavCal");
    QCOMPARE(Child<QLabel>(s.Form<TFrmWavCalViewer>("FrmWavCalViewer"), "LabelA1")->text(),
             QStringLiteral("0.1912345678901"));
}

// The user calibrates the ETC of a model that keeps its calibration in the
// device, closes the program and starts it again (another process, with the
// simulated camera's memory kept as a real one keeps it): the calibrated
// spectrum has the scale it had, which is the true one.
void TestCalibrationSim::etcScaleSurvivesAProgramRestart() {
    QTemporaryDir state;
    QVERIFY(state.isValid());
    qputenv("KVUSB_SIM_STATE", state.path().toLocal8Bit());
    std::int32_t longest = 0, exposure = 0;
    double before = 0;
    {
        Session s;
        PrepareCamera();
        longest = CalibrateEtc(s);
        exposure = ReadingExposure(s.S(), longest);
        before = ReadCalibratedScale(s, exposure).PerMicrosecond;
        QVERIFY(s.Messages.Errors.empty());
        s.W.reset(); // closed: the settings are saved, the device is let go
        fs::copy(s.Folder.Work, state.path().toStdString() + "/work", fs::copy_options::recursive);
    }
    qInfo("before the restart: %.5f counts per us at %d us, the truth %.5f", before, exposure, TrueScale(longest));
    QVERIFY2(std::abs(before / TrueScale(longest) - 1) < 0.01, qPrintable(QString::number(before)));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_PARENT_WORK", state.path() + "/work");
    env.insert("KV_EXPECTED_SCALE", QString::number(before, 'g', 17));
    env.insert("KV_LONGEST_EXPOSURE", QString::number(longest));
    RunChild("etcScaleSurvivesAProgramRestartChild", env);
    qunsetenv("KVUSB_SIM_STATE");
}

void TestCalibrationSim::etcScaleSurvivesAProgramRestartChild() {
    if (!qEnvironmentVariableIsSet("KV_PARENT_WORK")) QSKIP("the second start of etcScaleSurvivesAProgramRestart");
    Session s(qEnvironmentVariable("KV_PARENT_WORK").toStdString());
    PrepareCamera();
    const double expected = qEnvironmentVariable("KV_EXPECTED_SCALE").toDouble();
    const std::int32_t longest = qEnvironmentVariableIntValue("KV_LONGEST_EXPOSURE");
    QVERIFY(s.S().ETCCalPara.Valid);
    const double after = ReadCalibratedScale(s, ReadingExposure(s.S(), longest)).PerMicrosecond;
    qInfo("after the restart: %.5f counts per us, before it %.5f, the truth %.5f", after, expected, TrueScale(longest));
    QVERIFY2(std::abs(after / expected - 1) < 0.005, qPrintable(QString::number(after)));
    QVERIFY2(std::abs(after / TrueScale(longest) - 1) < 0.01, qPrintable(QString::number(after)));
    SavePicture(s.Window(), "lumeris_etc_after_restart.png");
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors.front().c_str());
}

// On a model that keeps its calibration in the device, an edited wavelength
// coefficient comes back after the program is started again, without a word.
void TestCalibrationSim::wavelengthEditSurvivesAProgramRestart() {
    QTemporaryDir state;
    QVERIFY(state.isValid());
    qputenv("KVUSB_SIM_STATE", state.path().toLocal8Bit());
    {
        Session s;
        EditCoefficientA1(s);
        if (QTest::currentTestFailed()) return;
        s.W.reset();
        fs::copy(s.Folder.Work, state.path().toStdString() + "/work", fs::copy_options::recursive);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_PARENT_WORK", state.path() + "/work");
    RunChild("wavelengthEditSurvivesAProgramRestartChild", env);
    qunsetenv("KVUSB_SIM_STATE");
}

void TestCalibrationSim::wavelengthEditSurvivesAProgramRestartChild() {
    if (!qEnvironmentVariableIsSet("KV_PARENT_WORK"))
        QSKIP("the second start of wavelengthEditSurvivesAProgramRestart");
    Session s(qEnvironmentVariable("KV_PARENT_WORK").toStdString());
    QCOMPARE(s.S().WavCalPara.A[1], 0.1912345678901);
    QCoreApplication::processEvents(); // a message queued at start would show now
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors.front().c_str());
}

// The device comes back with the calibration it had before (as when it was
// calibrated again on another computer): the program loads the device's
// calibration whole, not mixed with the file's ETC table, and says so once,
// as information: the file is brought in line, so the next start is quiet.
void TestCalibrationSim::deviceCalibratedElsewhereIsLoadedWhole() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        Session s;
        PrepareCamera();
        CalibrateEtc(s);
        s.W.reset();
        fs::copy(s.Folder.Work, folder.path().toStdString() + "/work", fs::copy_options::recursive);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KVUSB_SIM_STATE"); // the device starts with its factory calibration
    env.insert("KV_PARENT_WORK", folder.path() + "/work");
    RunChild("deviceCalibratedElsewhereIsLoadedWholeChild", env);
}

void TestCalibrationSim::deviceCalibratedElsewhereIsLoadedWholeChild() {
    if (!qEnvironmentVariableIsSet("KV_PARENT_WORK"))
        QSKIP("the second start of deviceCalibratedElsewhereIsLoadedWhole");
    Session s(qEnvironmentVariable("KV_PARENT_WORK").toStdString());
    PrepareCamera();
    QTRY_VERIFY_WITH_TIMEOUT(!s.Messages.Informations.empty(), 5000);
    const std::string message = s.Messages.Informations.front();
    qInfo("%s", message.c_str());
    QVERIFY(message.find("CalibrationPara.xml.bak") != std::string::npos);
    QVERIFY(message.find("The ETC calibration in the device differs") != std::string::npos);
    QVERIFY(message.find("The device's is in use") != std::string::npos);
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors.front().c_str());
    s.Messages.Informations.clear();
    s.Restart();
    PrepareCamera();
    QCoreApplication::processEvents(); // a message queued at start would show now
    QVERIFY(s.Messages.Informations.empty());
    QVERIFY(s.Messages.Errors.empty());
    // The device's own ETC calibration, and nothing of the file's: its
    // polynomial on every pixel.
    const TETCCalibPara etc = s.S().ETCCalPara;
    QVERIFY(etc.Valid);
    const ScaleReading r = ReadCalibratedScale(s, 10000);
    double worst = 0;
    for (int p = FirstPixel; p <= LastPixel; ++p) {
        const double x = r.Raw[static_cast<std::size_t>(p)];
        double sum = 0;
        for (int k = etc.Degree - 1; k >= 0; --k) sum = sum * x + etc.Coefs[k];
        worst = std::max(worst, std::abs(r.Calib[static_cast<std::size_t>(p)] / (etc.Slope * sum) - 1));
    }
    QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));
}

// The scenario's lamp with its certificate from 380 to 1000 nm: after the
// save the display offers absolute irradiance; after a restart a frame of
// the lamp at another exposure gives its irradiance and its illuminance.
void TestCalibrationSim::aicStandaloneGivesTheLampsIrradianceAfterRestart() {
    Session s;
    CalibrateAxisAndLinearity(s);
    const LampTable table;
    const fs::path file = WriteLampTable(s, "lamp_2856K.txt", table);
    const kvsim::Scene lamp =
        kvsim::standardLamp(kvsim::kStandardLampKelvin, kvsim::kStandardLampAt560nm, kvsim::kStandardLampResponse);
    QVERIFY(!s.Window().FrameDisplay()->IsViewItemEnabled(dkAbsIrradiance));
    TFrmAIC &wizard = OpenAicWizard(s);
    Child<QComboBox>(wizard, "ComboBoxUnit")->setCurrentIndex(0);
    Click(wizard, "BtnUnit");
    CalibrateLamp(s, wizard, FirstSteps, file, ByHand(lamp), 35);
    const TStandardLamp &used = wizard.Wizard().Lamp(TAicWizard::FirstLamp);
    QCOMPARE(used.WavelengthStart, 380.0);
    QCOMPARE(used.WavelengthEnd, 1000.0);
    const std::int32_t first = used.PixelStart, last = used.PixelEnd;
    SavePicture(wizard, "aic_wizard_standard_lamp.png");
    SaveAic(s, wizard);
    // The main window hears of the new calibration.
    QTRY_VERIFY_WITH_TIMEOUT(s.Window().FrameDisplay()->IsViewItemEnabled(dkAbsIrradiance), 10000);
    wizard.reject();

    s.Restart();
    TSpectrometer &S = s.S();
    QVERIFY(S.AICCalPara.Valid);
    QCOMPARE(S.AICCalPara.UnitIndex, std::uint8_t{0});
    QVERIFY(s.Window().FrameDisplay()->IsViewItemEnabled(dkAbsIrradiance));
    // The coefficients are the spectrometer's response.
    std::vector<double> nm, coefRatio;
    for (std::int32_t p = first; p <= last; ++p) {
        nm.push_back(S.Wavelengths[static_cast<std::size_t>(p)]);
        coefRatio.push_back(S.AICCalPara.Coefs[static_cast<std::size_t>(p)] / TrueResponse(nm.back()));
    }
    QCOMPARE(S.AICCalPara.Coefs[static_cast<std::size_t>(first) - 1], -1.0);
    QCOMPARE(S.AICCalPara.Coefs[static_cast<std::size_t>(last) + 1], -1.0);

    MeasureWithDarkCompensation(s);
    Grab(s, "TBtnGrabOnce", lamp);
    const kv::T1DRealArray &e = S.Series[0].AbsIrrad;
    std::vector<double> ratio;
    for (std::int32_t p = first; p <= last; ++p)
        ratio.push_back(e[static_cast<std::size_t>(p)] / table.At(S.Wavelengths[static_cast<std::size_t>(p)]));
    const Departure coefs = WorstDeparture(coefRatio, nm), irradiance = WorstDeparture(ratio, nm);

    // The illuminance of the certificate, by the same V(lambda).
    double sum = 0;
    for (int w = 360; w <= 830; ++w)
        if (w >= table.From && w <= table.To) sum += CX_VLambda(w) * table.At(w);
    const double expected = sum * CX_KmaxLuminousEfficacy() * 0.01; // uW/(cm^2 nm) -> W/(m^2 nm)
    const double illuminance = S.CalcIlluminance();
    qInfo("calibrated %d..%d (%.2f..%.2f nm); coefficients against the response: %.3f %% (5 nm bins), %.3f %% "
          "(pixels); irradiance against the table: %.3f %% (5 nm bins), %.3f %% (pixels); illuminance %.2f lx, "
          "the table's %.2f lx: %.3f %%",
          first, last, nm.front(), nm.back(), 100 * coefs.Bins, 100 * coefs.Pixels, 100 * irradiance.Bins,
          100 * irradiance.Pixels, illuminance, expected, 100 * (illuminance / expected - 1));
    QVERIFY2(coefs.Bins < 0.01, qPrintable(QString::number(coefs.Bins)));
    QVERIFY2(irradiance.Bins < 0.01, qPrintable(QString::number(irradiance.Bins)));
    QVERIFY2(std::abs(illuminance / expected - 1) < 0.01, qPrintable(QString::number(illuminance)));
    QVERIFY(s.Messages.Errors.empty());
}

// A brighter, hotter lamp below 550 nm and the scenario's lamp from there
// on, each with its own table and exposure: the coefficients on both sides
// of the joint are one response, without a step above their noise.
void TestCalibrationSim::aicCombinedIsContinuousAtTheJoint() {
    Session s;
    CalibrateAxisAndLinearity(s);
    LampTable blue;
    blue.Kelvin = 3200;
    blue.At560 = 3;
    blue.To = 600;
    LampTable red;
    red.From = 500;
    const kvsim::Scene blueLamp = kvsim::standardLamp(blue.Kelvin, blue.At560, kvsim::kStandardLampResponse);
    const kvsim::Scene redLamp = kvsim::standardLamp(red.Kelvin, red.At560, kvsim::kStandardLampResponse);
    TFrmAIC &wizard = OpenAicWizard(s);
    Child<QRadioButton>(wizard, "RadioCombined")->click();
    Child<QDoubleSpinBox>(wizard, "EditJointWavelength")->setValue(550);
    Click(wizard, "BtnJointWavelength");
    CalibrateLamp(s, wizard, FirstSteps, WriteLampTable(s, "lamp_3200K.txt", blue), ByHand(blueLamp), 60);
    CalibrateLamp(s, wizard, SecondSteps, WriteLampTable(s, "lamp_2856K.txt", red), ByHand(redLamp), 35);
    const TAicWizard &w = wizard.Wizard();
    QCOMPARE(w.Lamp(TAicWizard::FirstLamp).WavelengthEnd, 550.0);
    QCOMPARE(w.Lamp(TAicWizard::SecondLamp).WavelengthStart, 550.0);
    const std::int32_t joint = w.Lamp(TAicWizard::SecondLamp).PixelStart;
    QCOMPARE(w.Lamp(TAicWizard::FirstLamp).PixelEnd, joint);
    SavePicture(wizard, "aic_wizard_two_lamps.png");
    SaveAic(s, wizard);
    wizard.reject();

    // The coefficients over the response, in 5 nm bins from 500 to 600 nm
    // whose edge at 550 nm is the joint: the step from the bin below the
    // joint to the one above, against the steps between the other bins.
    const TSpectrometer &S = s.S();
    std::vector<double> nm, all;
    std::vector<std::vector<double>> bins(20);
    for (std::int32_t p = w.Lamp(TAicWizard::FirstLamp).PixelStart; p <= w.Lamp(TAicWizard::SecondLamp).PixelEnd; ++p) {
        const double l = S.Wavelengths[static_cast<std::size_t>(p)];
        const double r = S.AICCalPara.Coefs[static_cast<std::size_t>(p)] / TrueResponse(l);
        nm.push_back(l);
        all.push_back(r);
        if (l >= 500 && l < 600) bins[static_cast<std::size_t>((l - 500) / 5)].push_back(r);
    }
    std::vector<double> steps;
    double step = 0;
    for (std::size_t k = 0; k + 1 < bins.size(); ++k) {
        const double d = MeanAndError(bins[k + 1]).first - MeanAndError(bins[k]).first;
        if (k == 9)
            step = d;
        else
            steps.push_back(d);
    }
    double squares = 0;
    for (double d : steps) squares += d * d;
    const double noise = std::sqrt(squares / static_cast<double>(steps.size()));
    const Departure d = WorstDeparture(all, nm);
    qInfo("joint at pixel %d: step %.4f %% between the 5 nm bins beside it, %.4f %% rms between the others; "
          "coefficients against the response over both lamps: %.3f %% (5 nm bins), %.3f %% (pixels)",
          joint, 100 * step, 100 * noise, 100 * d.Bins, 100 * d.Pixels);
    QVERIFY2(std::abs(step) < 4 * noise, qPrintable(QString::number(step)));
    QVERIFY2(d.Bins < 0.01, qPrintable(QString::number(d.Bins)));
    QVERIFY(s.Messages.Errors.empty());
}

// As a user does it on the scenario's bench: the lamp's table, the lamp
// covered for the dark by the shutter that GPIO line 1 closes, the scene
// never touched by the test. Afterwards a frame of the lamp, its dark taken
// with the shutter closed, gives the table's irradiance.
void TestCalibrationSim::aicWithTheBenchShutterGivesTheLampsIrradiance() {
    Session s;
    CalibrateAxisAndLinearity(s);
    const LampTable table;
    const fs::path file = WriteLampTable(s, "lamp_2856K.txt", table);
    TFrmAIC &wizard = OpenAicWizard(s);
    Child<QComboBox>(wizard, "ComboBoxUnit")->setCurrentIndex(0);
    Click(wizard, "BtnUnit");
    const Cover shutter = ByShutter(s);
    CalibrateLamp(s, wizard, FirstSteps, file, shutter, 35);
    const TStandardLamp &used = wizard.Wizard().Lamp(TAicWizard::FirstLamp);
    const std::int32_t first = used.PixelStart, last = used.PixelEnd;
    SaveAic(s, wizard);
    QTRY_VERIFY_WITH_TIMEOUT(s.Window().FrameDisplay()->IsViewItemEnabled(dkAbsIrradiance), 10000);
    wizard.reject();

    TSpectrometer &S = s.S();
    QCOMPARE(S.SetAutoDarkStatus(true), 1);
    QCOMPARE(S.SetETCStatus(true), 1);
    QCOMPARE(S.SetExposureTime(25000), 25000);
    shutter(true);
    GrabAsItIs(s, "TBtnGrabDrk");
    QVERIFY(S.DarkValid);
    shutter(false);
    GrabAsItIs(s, "TBtnGrabOnce");
    const kv::T1DRealArray &e = S.Series[0].AbsIrrad;
    std::vector<double> nm, ratio;
    for (std::int32_t p = first; p <= last; ++p) {
        nm.push_back(S.Wavelengths[static_cast<std::size_t>(p)]);
        ratio.push_back(e[static_cast<std::size_t>(p)] / table.At(nm.back()));
    }
    const Departure irradiance = WorstDeparture(ratio, nm);
    qInfo("irradiance against the lamp's table over %.2f..%.2f nm: %.3f %% (5 nm bins)", nm.front(), nm.back(),
          100 * irradiance.Bins);
    QVERIFY2(irradiance.Bins < 0.02, qPrintable(QString::number(irradiance.Bins)));
    QVERIFY(s.Messages.Errors.empty());
}

// A spectrometer that started without a wavelength calibration gets one
// typed into the coefficient viewer, as a user does: the colour values of
// the next frame of the lamp are computed over the new axis, as after a
// restart, and the CIE settings offer ranges on it.
void TestCalibrationSim::colourValuesAfterCoefficientsTypedWhileRunning() {
    Session s;
    TSpectrometer &S = s.S();
    QVERIFY(!S.WavCalPara.Valid);
    const kvsim::WavelengthAxis axis = Session::Camera()->wavelengthAxis();
    std::vector<double> nm, pixel;
    for (int p = 0; p < S.PixelCount; ++p) {
        nm.push_back(axis.wavelength(p));
        pixel.push_back(p);
    }
    const kv::TPolyCoefs b = kv::FitPolynomial(S.PixelCount, 4, nm, pixel);
    s.Trigger("MainMenuViewWavCal");
    auto &viewer = s.Form<TFrmWavCalViewer>("FrmWavCalViewer");
    for (int k = 0; k < 4; ++k) {
        const auto type = [&](char Name, double Value) {
            const std::string label = std::string("Label") + Name + std::to_string(k);
            QTest::mouseClick(Child<QLabel>(viewer, label.c_str()), Qt::LeftButton);
            auto *edit = Child<QLineEdit>(viewer, "Edit");
            edit->setText(QString::fromStdString(kv::FormatGeneral15(Value)));
            QTest::keyClick(edit, Qt::Key_Return);
        };
        type('A', axis.coefficients[static_cast<std::size_t>(k)]);
        type('B', b[static_cast<std::size_t>(k)]);
    }
    s.Dialogs.Answer = [](QDialog &D) { return D.inherits("QMessageBox") ? int(QMessageBox::Ok) : 0; };
    QTest::mouseClick(Child<QPushButton>(viewer, "BitBtnOK"), Qt::LeftButton);
    s.Dialogs.Answer = nullptr;
    QCOMPARE(viewer.result(), int(QDialog::Accepted));
    QVERIFY(S.WavCalPara.Valid);
    const TColourRanges ranges = ColourRangesOf(S);
    const double first = std::nearbyint(S.Wavelengths.front() + 0.5), last = std::nearbyint(S.Wavelengths.back() - 0.5);
    qInfo("axis %.3f..%.3f nm; TvR range %g..%g, Abs range %g..%g", S.Wavelengths.front(), S.Wavelengths.back(),
          ranges.TvRStart, ranges.TvREnd, ranges.AbsStart, ranges.AbsEnd);
    QCOMPARE(ranges.TvRStart, first);
    QCOMPARE(ranges.TvREnd, last);
    QCOMPARE(ranges.AbsStart, first);
    QCOMPARE(ranges.AbsEnd, last);
    QCOMPARE(ranges.QuasiEnd, last);

    // The rest of an instrument's calibration, as it stands after the tools.
    TETCCalibPara etc{};
    etc.Valid = 1;
    etc.Slope = 1;
    etc.Degree = 2;
    etc.Coefs[1] = 1;
    QCOMPARE(S.SaveETCCalPara(etc), 1);
    kv::TAICCalib aic{true, 0, {}};
    for (int p = 0; p < S.PixelCount; ++p)
        aic.Coefs.push_back(TrueResponse(S.Wavelengths[static_cast<std::size_t>(p)]));
    QCOMPARE(S.SaveAICCalPara(aic), 1);

    MeasureWithDarkCompensation(s);
    Grab(s, "TBtnGrabOnce",
         kvsim::standardLamp(kvsim::kStandardLampKelvin, kvsim::kStandardLampAt560nm, kvsim::kStandardLampResponse));
    const TColourResults colour = S.ColourOfSeries0();
    qInfo("x %.4f y %.4f, CCT %.1f K, irradiance %g, illuminance %g", colour.AbsIrradX, colour.AbsIrradY, colour.CCT,
          colour.Irradiance, colour.Illuminance);
    for (double v : {colour.AbsIrradX, colour.AbsIrradY, colour.CCT, colour.Ra, colour.Irradiance, colour.Illuminance,
                     colour.PeakWavelength})
        QVERIFY(std::isfinite(v));
    QVERIFY2(std::abs(colour.CCT - kvsim::kStandardLampKelvin) < 30, qPrintable(QString::number(colour.CCT)));
    QVERIFY(colour.Irradiance > 0);
    QVERIFY(s.Messages.Errors.empty());
}

// The whole first-lamp calibration through the window, as a user on the
// scenario's bench does it after the README: the wavelength and ETC
// calibrations are the device's when the application starts; from then on
// only the window's controls are worked, the shutter from the wizard's own
// dark step. The next frame of the lamp gives the table's irradiance.
void TestCalibrationSim::aicThroughTheWindowAloneOnTheBench() {
    Session s;
    CalibrateAxisAndLinearity(s);
    s.Restart();
    const LampTable table;
    const fs::path file = WriteLampTable(s, "lamp_2856K.txt", table);
    TFrmMain &w = s.Window();
    Child<QSpinBox>(w, "SpinEditFrameAverageCount")->setValue(20);
    TFrmAIC &wizard = OpenAicWizard(s);
    Child<QComboBox>(wizard, "ComboBoxUnit")->setCurrentIndex(0);
    Click(wizard, "BtnUnit");
    ChooseInFileDialog(s, wizard, "BtnLoadFirstLamp", file);
    Child<QSpinBox>(wizard, "PolyDegree1")->setValue(12);
    Click(wizard, "BtnPolyFitLamp1");
    Child<QDoubleSpinBox>(wizard, "EditETFirst")->setValue(35);
    Click(wizard, "BtnSetETFirst");
    QVERIFY(!Session::Camera()->shutterClosed());
    Acquire(wizard, "BtnGetRawFirst");
    const Cover shutter = ByShutterFromTheWizard(s, wizard, "BtnGPIOFirst");
    shutter(true);
    Acquire(wizard, "BtnGetFirstDrk");
    shutter(false);
    Child<QSpinBox>(wizard, "EditBoxSize1")->setValue(15);
    Click(wizard, "BtnSmooth1");
    Click(wizard, "BtnCalc_f");
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors.front().c_str());
    const TStandardLamp &used = wizard.Wizard().Lamp(TAicWizard::FirstLamp);
    const std::int32_t first = used.PixelStart, last = used.PixelEnd;
    SaveAic(s, wizard);
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QVERIFY(!wizard.isVisible());

    // A dark with the shutter closed, then one frame of the lamp.
    for (const char *box : {"CheckboxDC", "CheckboxETC"})
        if (!Child<QCheckBox>(w, box)->isChecked()) QTest::mouseClick(Child<QCheckBox>(w, box), Qt::LeftButton);
    Child<QComboBox>(w, "ComboBoxMaxExposureTime")->setCurrentText(QStringLiteral("100ms"));
    auto *exposure = Child<QLineEdit>(w, "edtExpTime");
    exposure->setText(QStringLiteral("25"));
    QTest::keyClick(exposure, Qt::Key_Return);
    const TSpectrometer &S = s.S();
    QTRY_COMPARE_WITH_TIMEOUT(S.Exposure, 25000, 10000);
    const auto grab = [&](const char *Button) {
        const int before = s.Dispatched->count();
        Child<QAction>(w, Button)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(s.Dispatched->count() > before, 20000);
    };
    ByShutter(s)(true);
    grab("TBtnGrabDrk");
    QVERIFY(S.DarkValid);
    ByShutter(s)(false);
    grab("TBtnGrabOnce");
    const kv::T1DRealArray &e = S.Series[0].AbsIrrad;
    std::vector<double> nm, ratio;
    for (std::int32_t p = first; p <= last; ++p) {
        const double l = S.Wavelengths[static_cast<std::size_t>(p)];
        if (l < 400 || l > 800) continue;
        nm.push_back(l);
        ratio.push_back(e[static_cast<std::size_t>(p)] / table.At(l));
    }
    const Departure irradiance = WorstDeparture(ratio, nm);
    qInfo("irradiance against the lamp's table over %.2f..%.2f nm: %.3f %% (5 nm bins)", nm.front(), nm.back(),
          100 * irradiance.Bins);
    QVERIFY2(irradiance.Bins < 0.02, qPrintable(QString::number(irradiance.Bins)));
    QVERIFY(s.Messages.Errors.empty());
}

QTEST_MAIN(TestCalibrationSim)
#include "test_calibration_sim.moc"
