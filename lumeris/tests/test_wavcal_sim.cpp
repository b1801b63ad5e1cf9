// Wavelength calibration end to end: the main window on the real
// spectrometer library over the simulated bus, a mercury-argon lamp in front
// of the simulated camera, lines picked from the spectrum with right clicks,
// the fit checked against the simulator's own pixel-to-wavelength
// polynomial, and the saved coefficients read back after a restart, for a
// model that keeps its calibration in a file and for one that keeps it in
// its EEPROM. CTest runs each case with the scenario it needs.
#include "app_globals.h"
#include "chart.h"
#include "frame_display.h"
#include "frame_wav_calib.h"
#include "frm_main.h"
#include "kv_wavcal.h"
#include "sim_camera.h"
#include "sim_light.h"
#include "sim_session.h"
#include "spectrometer.h"
#include "wav_calib_fit.h"
#include "wavelength_sets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

using Session = SimSession<ScriptedDialogs>;

// The main window at a size where the calibration tab has room, shown.
std::unique_ptr<TFrmMain> OpenShown(Session &S) {
    auto w = S.Open();
    w->resize(1400, 900);
    w->show();
    return w;
}

template <class W = QWidget> W *Control(const QObject &Parent, const char *Name) {
    W *w = Parent.findChild<W *>(QLatin1String(Name));
    if (!w) qFatal("no control %s", Name);
    return w;
}

// The pixel where the simulator's axis puts a wavelength.
double PixelOf(const kvsim::WavelengthAxis &Axis, double Nm, int Pixels) {
    double lo = 0, hi = Pixels - 1;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (Axis.wavelength(mid) < Nm ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The lamp lines of the editor's tables that the sensor sees, clear of
// neighbours the simulated lamp shows within 1.5 nm.
std::vector<double> VisibleLampLines(const kvsim::WavelengthAxis &Axis, int Pixels) {
    std::vector<double> lines;
    for (const TLampTable &lamp : LampTables())
        for (const double nm : lamp.Lines) {
            const double p = PixelOf(Axis, nm, Pixels);
            if (p < 20 || p > Pixels - 21) continue;
            int near = 0;
            for (const auto &line : kvsim::mercuryArgonLines()) near += std::abs(line.nm - nm) < 1.5;
            if (near == 1) lines.push_back(nm);
        }
    return lines;
}

} // namespace

class TestWavCalSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fileModel();
    void eepromModel();

  private:
    // Picks the lines, fits, saves, restarts, and compares.
    void CalibrateAndRestart(bool DropCalibrationFile, double Tolerance);
    PrivateRuntimeFolder Runtime_;
};

void TestWavCalSim::initTestCase() { QVERIFY(Runtime_.isValid()); }

void TestWavCalSim::CalibrateAndRestart(bool DropCalibrationFile, double Tolerance) {
    Session s;
    auto w = OpenShown(s);
    QCOMPARE(s.G().AppState, AppStateDevice);
    TFrameDisplay &d = *w->FrameDisplay();
    auto camera = Session::Camera();
    QVERIFY(camera);
    camera->setNoise(false);
    camera->setScene(kvsim::mercuryArgonLamp(20000));
    const kvsim::WavelengthAxis axis = camera->wavelengthAxis();
    const int pixels = camera->sensorPixels();

    // A set of the lamp lines the sensor sees, as the set editor would
    // store it; "Cal.Set" lists it.
    const std::vector<double> lines = VisibleLampLines(axis, pixels);
    QVERIFY2(lines.size() >= 8, qPrintable(QString::number(lines.size())));
    {
        TWavelengthSetFile sets(s.G().AppDataPath / WavelengthSetsFileName);
        sets.Add({"Hg-Ar", lines});
        sets.Save();
    }
    QTest::mouseClick(Control<QToolButton>(d, "ToolBarCalibSet"), Qt::LeftButton);
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    w->findChild<QAction *>("TBtnGrabOnce")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, 10000);
    Chart &main = d.MainChart();
    QTRY_COMPARE_WITH_TIMEOUT(main.PointCount(0), pixels, 10000);
    main.ReplotNow();

    // The user's steps: the tab, the table from the set, auto-fill with the
    // peak finder, then a right click near each line in turn.
    Control<QTabWidget>(*w, "PgCtrlCtrl")->setCurrentIndex(1);
    TFrameWavCalib &tab = d.WavCalib();
    QCOMPARE(Control<QComboBox>(tab, "ComBoBoxCalibSet")->currentText(), QStringLiteral("Hg-Ar"));
    Control<QCheckBox>(tab, "CheckBoxEnableDataSet")->click();
    QCOMPARE(tab.Session().Table().Rows(), static_cast<int>(lines.size()));
    Control<QCheckBox>(tab, "CheckBoxAutoFill")->click();
    Control<QCheckBox>(tab, "CheckBoxPeakTools")->click();
    QWidget *plot = nullptr;
    for (QWidget *child : main.findChildren<QWidget *>())
        if (QByteArray(child->metaObject()->className()) == "QCustomPlot") plot = child;
    QVERIFY(plot);
    auto *grid = Control<QTableView>(tab, "StringGridCalibTable");
    grid->setCurrentIndex(grid->model()->index(0, 1));
    for (const double nm : lines) {
        // A little beside the top, as a hand places the mouse.
        const double x = PixelOf(axis, nm, pixels) + 1.7;
        const QPoint at(static_cast<int>(std::lround(main.XToPixel(x))), main.height() / 2);
        QTest::mousePress(plot, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(plot, Qt::RightButton, Qt::NoModifier, at);
    }
    // Each line found: its centre to the whole pixel (the simulated lamp
    // lists its lines to 0.01 nm, a few hundredths of a pixel).
    for (int r = 0; r < tab.Session().Table().Rows(); ++r) {
        const double picked = tab.Session().Table().Cell(r, 1).toDouble();
        const double centre = PixelOf(axis, lines[static_cast<std::size_t>(r)], pixels);
        QVERIFY2(std::abs(picked - centre) <= 0.55,
                 qPrintable(QStringLiteral("%1 nm: pixel %2 picked, centre %3").arg(lines[r]).arg(picked).arg(centre)));
    }

    QStringList report;
    s.Dialogs.Answer = [&](QDialog &D) {
        for (int i = 1; i <= 10; ++i)
            report << Control<QLabel>(D, QStringLiteral("RzLabel%1").arg(i).toLatin1())->text();
        return 1;
    };
    QTest::mouseClick(Control<QToolButton>(tab, "ToolBarCalibCurveFit"), Qt::LeftButton);
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors.front().c_str());
    QCOMPARE(report.size(), 10);
    QVERIFY(report[4].startsWith(QStringLiteral("deltaA: 0.")));
    QVERIFY(report[4].contains(QStringLiteral("r^2:0.99999")) || report[4].contains(QStringLiteral("r^2:1.0000")));

    // The simulator's polynomial recovered: at every line, the wavelength
    // the fit gives its pixel lies within Tolerance pixels of the truth.
    const TWavCalibPara fitted = tab.Session().FittedWavCal();
    QVERIFY(fitted.Valid);
    double worst = 0;
    for (const double nm : lines) {
        const double p = PixelOf(axis, nm, pixels);
        const double dispersion = axis.wavelength(p + 0.5) - axis.wavelength(p - 0.5);
        const double off = (kv::WavPolynomial(fitted.A, p) - axis.wavelength(p)) / dispersion;
        worst = std::max(worst, std::abs(off));
        QVERIFY2(std::abs(off) <= Tolerance, qPrintable(QStringLiteral("%1 nm: %2 pixel off").arg(nm).arg(off)));
    }
    qInfo("%zu lines, the fit at most %.3f pixel from the simulator's axis", lines.size(), worst);
    const QString artefacts = qEnvironmentVariable("KV_ARTEFACTS_DIR");
    if (!artefacts.isEmpty()) {
        QCoreApplication::processEvents(); // charts redraw on the next pass
        w->grab().save(artefacts + QStringLiteral("/wavcal_%1.png").arg(QTest::currentTestFunction()));
    }

    QTest::mouseClick(Control<QToolButton>(tab, "ToolBarCoeffSave"), Qt::LeftButton);
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors.front().c_str());
    const TWavCalibPara saved = s.G().Spectrometer->WavCalPara;
    const TWavCalibPara stored = StoredWavCalibPara(fitted);
    QVERIFY(std::memcmp(saved.A, stored.A, sizeof saved.A) == 0);
    QVERIFY(std::memcmp(saved.B, stored.B, sizeof saved.B) == 0);
    const fs::path xml = s.G().Spectrometer->DeviceDir / "CalibrationPara.xml";

    // A restart of the application: the device and the library closed and
    // opened again.
    w.reset();
    if (DropCalibrationFile) {
        // Only the device can give the coefficients back now.
        QVERIFY(fs::remove(xml));
    }
    w = OpenShown(s);
    QCOMPARE(s.G().AppState, AppStateDevice);
    const TWavCalibPara again = s.G().Spectrometer->WavCalPara;
    QVERIFY(again.Valid);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(again.A[k], saved.A[k]);
        QCOMPARE(again.B[k], saved.B[k]);
    }
    QVERIFY(s.Messages.Errors.empty());
}

void TestWavCalSim::fileModel() { CalibrateAndRestart(false, 0.25); }

// This camera's axis bends more (its dispersion falls by 40 % over the
// sensor) and its range holds fewer lines: with the whole pixels that the
// peak finder gives, the fit comes to 0.29 pixel of the truth at 546 nm.
void TestWavCalSim::eepromModel() { CalibrateAndRestart(true, 0.3); }

QTEST_MAIN(TestWavCalSim)
#include "test_wavcal_sim.moc"
