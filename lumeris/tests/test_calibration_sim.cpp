// The calibration tools end to end: the main window on the real spectrometer
// library over the simulated bus, whose camera sees a flat light through a
// sensor that falls short of linear. The ETC wizard measures, fits and
// saves; after a restart of the application the linearity test checks the
// corrected output. CTest runs each case on its own with its scenario.
#include "app_globals.h"
#include "chart.h"
#include "dm_invisual.h"
#include "frm_et_linear_test.h"
#include "frm_etc.h"
#include "frm_main.h"
#include "frm_wav_cal_viewer.h"
#include "kv_real_text.h"
#include "kv_text_files.h"
#include "sim_camera.h"
#include "sim_session.h"
#include "spectrometer.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
    if (S.Messages.Informations != std::vector<std::string>{"ETC Calibration Coefficients and Data saved to the device."})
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

} // namespace

class TestCalibrationSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void etcTableMode();
    void etcPolynomialMode();
    void linearityTableExportAndStop();
    void wavelengthEditSurvivesRestart();

  private:
    PrivateRuntimeFolder Runtime_;
};

void TestCalibrationSim::initTestCase() {
    QVERIFY(Runtime_.isValid());
}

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

// A model that keeps its calibration in its EEPROM loads no table after the
// restart: the correction is the fitted polynomial.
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
        QCOMPARE(lines[i].substr(0, 23), std::string_view(kv::FormatScientific23(double(step) * static_cast<double>(i))));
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

// An edited wavelength coefficient is saved to the device and reads back
// the same after a restart.
void TestCalibrationSim::wavelengthEditSurvivesRestart() {
    Session s;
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

QTEST_MAIN(TestCalibrationSim)
#include "test_calibration_sim.moc"
