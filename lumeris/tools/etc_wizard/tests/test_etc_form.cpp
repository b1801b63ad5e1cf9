// The ETC wizard's window as the user works it, on the offscreen platform:
// a spectrometer on the fake library whose frames come from a programmed
// response; the step timer runs for real with a short interval.
#include "chart.h"
#include "frm_etc.h"
#include "kv_text_files.h"
#include "tool_session.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace lumeris {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Joins the window to the session's fake source and keeps frames coming, so a test only has to
// click and wait. Row numbers passed to its helpers count from 1, as the wizard's do.
struct Wizard {
    explicit Wizard(ToolSession &S, TSpectrometer *Spectrometer)
        : Form(S.Ctx, Spectrometer, S.Source, S.Files, S.G.DataPath) {
        // Points the source at the form's own request, the one the wizard measures with.
        S.Source.Grab.Requesters.ETC = &Form.Request();
        // Short steps let a run over 30 rows end well inside the tests' time limits.
        Form.Wizard().StepInterval = std::chrono::milliseconds(5);
        // Frames arrive from the event loop, as the library's do.
        QObject::connect(&Frames, &QTimer::timeout, [&S] {
            // A tick delivers only when a grab is pending, so the wizard gets no frame that it did
            // not ask for.
            if (S.Source.Pending > 0) S.Source.Deliver();
        });
        Frames.start(2);
    }
    QString Cell(int Row, int Column) const {
        // A cell without an item reads as an empty text.
        const QTableWidgetItem *item = Child<QTableWidget>(Form, "GridETC")->item(Row - 1, Column);
        return item ? item->text() : QString();
    }
    void SetExposure(int Row, const QString &Text) {
        // Setting the item's text raises cellChanged, so the value takes the same way to the
        // wizard as one typed by the user. The row must already be in the table.
        Child<QTableWidget>(Form, "GridETC")->item(Row - 1, 2)->setText(Text);
    }
    QString Caption() const { return Child<QPushButton>(Form, "BtnStartETC")->text(); }

    // Form is declared before Frames, so the timer is destroyed first and cannot tick into a
    // window that is gone.
    TFrmETC Form;
    QTimer Frames;
};

// Row r gets r * Step: a Step of 1000 fills the list with 1000 to 30000.
void FillManualList(Wizard &W, int Step) {
    for (int r = 1; r <= 30; ++r) W.SetExposure(r, QString::number(r * Step));
}

} // namespace

// Each slot builds its own ToolSession and then its Wizard. That order matters, because the window
// holds references into the session and has to be destroyed before it.
class TestEtcForm : public QObject {
    Q_OBJECT

  private slots:
    void controlsCaptionsAndAccessibleNames();
    void withoutSpectrometerItClosesItself();
    void manualRunOnTheTimerFitsAndSaves();
    void searchThatCannotConvergeSaysSoAndStops();
    void invalidRowIsReportedAndSelected();
    void exportThenImportThroughTheFileDialogs();
    void fillActionsOfThePopupMenu();
    void closingGivesTheSettingsBack();
};

void TestEtcForm::controlsCaptionsAndAccessibleNames() {
    ToolSession s;
    Wizard w(s, &s.S());
    w.Form.show();
    QCOMPARE(w.Form.windowTitle(), QStringLiteral("KV_ETLinearCalib"));
    QCOMPARE(w.Caption(), QStringLiteral("Start ETC Calibration"));
    QCOMPARE(Child<QPushButton>(w.Form, "btnFrmETCSave")->text(), QStringLiteral("Save ETC Coefficients"));
    // Nothing has been measured yet, so there is no fit to save or to change.
    QVERIFY(!Child<QPushButton>(w.Form, "btnFrmETCSave")->isEnabled());
    QVERIFY(!Child<QSpinBox>(w.Form, "EditPolyDegreeData")->isEnabled());
    QCOMPARE(Child<QSpinBox>(w.Form, "EditMaxCCDOutput")->value(), 4000);
    QVERIFY(Child<QRadioButton>(w.Form, "RadioSetETManual")->isChecked());
    QVERIFY(!Child<QWidget>(w.Form, "PanelMaxCCD")->isEnabled());
    const auto *grid = Child<QTableWidget>(w.Form, "GridETC");
    QCOMPARE(grid->rowCount(), 30);
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("ExposureTime(us)"));
    QCOMPARE(w.Cell(1, 2), QStringLiteral("100"));
    QCOMPARE(w.Cell(30, 0), QStringLiteral("30"));
    QCOMPARE(Child<QTableWidget>(w.Form, "GridPolyData")->item(0, 0)->text(), QStringLiteral("Coeff"));
    QCOMPARE(Child<QTableWidget>(w.Form, "GridPolyData")->horizontalHeaderItem(1)->text(), QStringLiteral("A[0]"));
    QCOMPARE(Child<Chart>(w.Form, "ChartFrmETCData")->SeriesTitle(2), QStringLiteral("FittedData"));
    QStringList menu;
    for (const QAction *a : Child<QMenu>(w.Form, "PopMenuGridETC")->actions()) menu << a->text();
    // The blank at the end of the first caption belongs to the text, and the empty string is the
    // separator.
    QCOMPARE(menu, (QStringList{"Set E.T. with MinET and MaxET ", "Set E.T. with maxET", "", "Export data ...",
                                "Import data..."}));
    QCOMPARE(UnnamedControls(w.Form), QStringList());
    Child<QRadioButton>(w.Form, "RadioSetETAuto")->click();
    QVERIFY(Child<QWidget>(w.Form, "PanelMaxCCD")->isEnabled());
    // In automatic mode the exposure times are no longer the user's to enter, so the column turns
    // read-only.
    QVERIFY(!(grid->item(0, 2)->flags() & Qt::ItemIsEditable));
    KeepPicture(w.Form, QStringLiteral("etc_wizard.png"));
}

void TestEtcForm::withoutSpectrometerItClosesItself() {
    ToolSession s;
    Wizard w(s, nullptr);
    // Read before the window is shown, since these values come from the constructor.
    QCOMPARE(Child<QSpinBox>(w.Form, "FrmETCEditStartPixel")->value(), 1820);
    QCOMPARE(Child<QSpinBox>(w.Form, "FrmETCEditEndPixel")->value(), 1830);
    w.Form.show();
    // showEvent only queues the close, so the event loop has to run before the window disappears.
    // The macro keeps it running while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Form.isVisible(), 10000);
    QCOMPARE(w.Form.result(), int(QDialog::Rejected));
}

void TestEtcForm::manualRunOnTheTimerFitsAndSaves() {
    ToolSession s;
    // A slightly bent line: the output falls short of 0.2 * t by a share that grows with t and
    // reaches 2 percent at 30000.
    s.Source.Response = [](std::int32_t t) { return 0.2 * t * (1 - 0.02 * t / 30000.0); };
    Wizard w(s, &s.S());
    w.Form.show();
    FillManualList(w, 1000);
    Child<QSpinBox>(w.Form, "FrmETCEditStartPixel")->setValue(10);
    Child<QSpinBox>(w.Form, "FrmETCEditEndPixel")->setValue(20);
    QTest::mouseClick(Child<QPushButton>(w.Form, "BtnStartETC"), Qt::LeftButton);
    QCOMPARE(w.Caption(), QStringLiteral("ETC Calib Running...Stop"));
    QVERIFY(w.Form.Wizard().Running());
    QTRY_COMPARE_WITH_TIMEOUT(w.Caption(), QStringLiteral("ETC Calibration Finished"), 10000);
    // Row 30 was exposed for 30000, so its output is 0.2 * 30000 * (1 - 0.02) = 5880.
    QCOMPARE(w.Cell(30, 1), QStringLiteral("5880"));
    QVERIFY(Child<QSpinBox>(w.Form, "EditPolyDegreeData")->isEnabled());
    QVERIFY(Child<QLabel>(w.Form, "lblPolyFitRSqr")->text().startsWith(QStringLiteral("r^2 = 0.9999")));
    QCOMPARE(Child<Chart>(w.Form, "ChartFrmETCData")->PointCount(0), 31);
    QCOMPARE(Child<Chart>(w.Form, "ChartFrmETCData")->PointCount(2), 151);
    // This goes through valueChanged like a user's change and makes the wizard fit again. Four
    // terms and the label column make five columns, and column 4 holds A[3].
    Child<QSpinBox>(w.Form, "EditPolyDegreeData")->setValue(4);
    QCOMPARE(Child<QTableWidget>(w.Form, "GridPolyData")->columnCount(), 5);
    QVERIFY(!Child<QTableWidget>(w.Form, "GridPolyData")->item(0, 4)->text().isEmpty());
    KeepPicture(w.Form, QStringLiteral("etc_wizard_finished.png"));
    QTest::mouseClick(Child<QPushButton>(w.Form, "btnFrmETCSave"), Qt::LeftButton);
    QCOMPARE(s.Messages.Informations,
             std::vector<std::string>{"ETC Calibration Coefficients and Data saved to the device."});
    // The device data takes over the 4 set in the spin box above, and all 30 rows of the list.
    QCOMPARE(s.S().ETCCalPara.Degree, std::uint8_t{4});
    QCOMPARE(s.S().ETCCalData.Count, 30);
    QVERIFY(s.Messages.Errors.empty());
}

void TestEtcForm::searchThatCannotConvergeSaysSoAndStops() {
    ToolSession s;
    // The output jumps over the requested 1000: it is 995 at 2000 us and already 1045 at 2100 us,
    // the time named in the message below. The search can therefore not settle on a value.
    s.Source.Response = [](std::int32_t t) { return t == 100 ? 50.0 : t == 2000 ? 995.0 : 1045.0; };
    Wizard w(s, &s.S());
    w.Form.show();
    Child<QRadioButton>(w.Form, "RadioSetETAuto")->click();
    Child<QSpinBox>(w.Form, "EditMaxCCDOutput")->setValue(1000);
    QTest::mouseClick(Child<QPushButton>(w.Form, "BtnStartETC"), Qt::LeftButton);
    QCOMPARE(w.Caption(), QStringLiteral("Set AuoExposure Time...Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(w.Caption(), QStringLiteral("Start ETC Calibration"), 5000);
    // The first line as ever, then what the last frame showed and what to try.
    QCOMPARE(s.Messages.Errors.size(), std::size_t(1));
    QVERIFY(
        s.Messages.Errors[0].starts_with("Can not automatically Set exposure time.\rThe output was 1045 at 2100 us"));
    QVERIFY(s.Messages.Errors[0].find("lower the Maximum CCD Output") != std::string::npos);
    QVERIFY(!w.Form.Wizard().Running());
    const int grabs = static_cast<int>(s.Source.SubModes.size());
    // 50 ms is ten step intervals of 5 ms, enough for a timer left running to ask for another
    // frame.
    QTest::qWait(50); // the timer is off: nothing more is asked
    QCOMPARE(static_cast<int>(s.Source.SubModes.size()), grabs);
}

void TestEtcForm::invalidRowIsReportedAndSelected() {
    ToolSession s;
    Wizard w(s, &s.S());
    w.Form.show();
    FillManualList(w, 1000);
    // The other 29 rows hold valid numbers, so the message has to name row 7. The comma makes this
    // text invalid.
    w.SetExposure(7, QStringLiteral("7,5"));
    QTest::mouseClick(Child<QPushButton>(w.Form, "BtnStartETC"), Qt::LeftButton);
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{"Exposure Time you entered at Row:7 is invalid."});
    // The table counts from 0, so row 7 of the message is current row 6.
    QCOMPARE(Child<QTableWidget>(w.Form, "GridETC")->currentRow(), 6);
    QCOMPARE(w.Caption(), QStringLiteral("Start ETC Calibration"));
}

void TestEtcForm::exportThenImportThroughTheFileDialogs() {
    ToolSession s;
    Wizard w(s, &s.S());
    w.Form.show();
    FillManualList(w, 500);
    const fs::path file = s.Folder.Work / "list.txt";
    // The fake dialog keeps this answer, so the export and both imports below use the same file.
    s.Files.Answer = file;
    Child<QAction>(w.Form, "ExportData")->trigger();
    QCOMPARE(s.Files.Requests.size(), std::size_t{1});
    QVERIFY(s.Files.Requests[0].Save);
    QCOMPARE(s.Files.Requests[0].Filters, QStringList{"Text File(*.TXT) (*.txt *.TXT)"});
    QCOMPARE(s.Files.Requests[0].Folder, QString::fromStdString(s.G.DataPath.string()));
    const std::string written = kv::ReadFileBytes(file);
    // No run has taken place, so the output field between the commas is empty.
    QVERIFY(written.starts_with("No.,CCD Output,ExposureTime(us)\r\n1,,500\r\n"));
    // Row 30 holds 30 * 500 = 15000, and no line break follows the last row.
    QVERIFY(written.ends_with("30,,15000"));

    kv::WriteFileAtomically(file,
                            "No.,CCD Output,ExposureTime(us)\r\n1,10.5,100\r\n2,21,200\r\n3,30.25,300\r\n4,41,400");
    Child<QAction>(w.Form, "ImportData")->trigger();
    QVERIFY(!s.Files.Requests.back().Save);
    QCOMPARE(s.Files.Requests.back().Folder, QString::fromStdString(s.G.DataPath.string()));
    // The import replaces the list, row count included: 4 rows instead of 30.
    QCOMPARE(Child<QTableWidget>(w.Form, "GridETC")->rowCount(), 4);
    QCOMPARE(w.Cell(3, 1), QStringLiteral("30.25"));
    // Imported outputs are enough for a fit, so saving is possible without a run.
    QVERIFY(Child<QPushButton>(w.Form, "btnFrmETCSave")->isEnabled());
    QCOMPARE(Child<Chart>(w.Form, "ChartFrmETCData")->PointCount(1), 2);

    kv::WriteFileAtomically(file, "1,abc,100");
    Child<QAction>(w.Form, "ImportData")->trigger();
    // The open dialog now starts in the folder of the file read before.
    QCOMPARE(s.Files.Requests.back().Folder, QString::fromStdString(s.Folder.Work.string()));
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{"Error Data File Format, \"1,abc,100\"!"});
    // The refused file also leaves the chart without the points of the import before it.
    QCOMPARE(Child<Chart>(w.Form, "ChartFrmETCData")->PointCount(0), 0);
}

void TestEtcForm::fillActionsOfThePopupMenu() {
    ToolSession s;
    Wizard w(s, &s.S());
    w.Form.show();
    w.SetExposure(30, QStringLiteral("30000"));
    Child<QAction>(w.Form, "SetETMax")->trigger();
    QCOMPARE(w.Cell(1, 2), QStringLiteral("100"));
    // With 30000 in the last of 30 rows the step is 1000, so row 2 gets 2000 and row 29 gets
    // 29000. Row 1 shows its 100 as before.
    QCOMPARE(w.Cell(2, 2), QStringLiteral("2000"));
    QCOMPARE(w.Cell(29, 2), QStringLiteral("29000"));
    w.SetExposure(1, QStringLiteral("1000"));
    Child<QAction>(w.Form, "SetETMinMax")->trigger();
    QCOMPARE(w.Cell(2, 2), QStringLiteral("1000"));
    QCOMPARE(w.Cell(29, 2), QStringLiteral("28000"));
}

void TestEtcForm::closingGivesTheSettingsBack() {
    ToolSession s;
    // A value different from the wizard's own 15, so that the check after closing can tell a
    // restored setting from one left behind.
    s.S().SetAverageFrameNum(3);
    Wizard w(s, &s.S());
    w.Form.show();
    QCOMPARE(s.S().AverageCount, 15);
    QVERIFY(s.S().AutoDark);
    FillManualList(w, 1000);
    QTest::mouseClick(Child<QPushButton>(w.Form, "BtnStartETC"), Qt::LeftButton);
    // The window is closed in the middle of a run, without waiting for a frame, so closing has to
    // stop the run as well as restore the settings.
    w.Form.reject();
    QVERIFY(!w.Form.Wizard().Running());
    QCOMPARE(s.S().AverageCount, 3);
    QVERIFY(!s.S().AutoDark);
    QCOMPARE(w.Caption(), QStringLiteral("Start ETC Calibration"));
}

} // namespace lumeris

// The Q_OBJECT class is defined in this source file, so its moc output is included here, after the
// class.
QTEST_MAIN(lumeris::TestEtcForm)
#include "test_etc_form.moc"
