// The wavelength-calibration tab as the user works it, on the offscreen
// platform, over a main chart that shows lines at known pixels and a
// spectrometer object on the recording fake library.
#include "artefacts.h"
#include "frame_wav_calib.h"

#include "app_globals.h"
#include "chart.h"
#include "fake_quellan.h"
#include "frm_msg_box.h"
#include "gui_fakes.h"
#include "kv_test_folders.h"
#include "kv_text_files.h"
#include "spectrometer.h"
#include "wavelength_sets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace lumeris {
namespace {

namespace fs = std::filesystem;
using test::FakeQuellan;
using test::FakeShell;
using test::FakeUserMessages;
using test::ScriptedDialogs;

// Length of the chart's series and the pixel count of the fake device alike, so the chart and the
// fit speak of the same pixels.
constexpr int Pixels = 2048;
// Where the lines of the test's lamp appear (pixel p looks at 370 + p / 5 nm),
// and at what wavelength.
const std::vector<double> LinePixels{173.28, 329.165, 880.37, 1034.8, 1632.715, 1967.555};
// Pairs with LinePixels by index: 880.37 / 5 = 176.074, and 370 + 176.074 = 546.074.
const std::vector<double> LineWavelengths{404.656, 435.833, 546.074, 576.96, 696.543, 763.511};

// A missing or wrongly typed child ends the test program through qFatal, so callers use the result
// without a check.
template <class W> W *Child(const QObject &Parent, const char *Name) {
    W *w = Parent.findChild<W *>(QLatin1String(Name));
    if (!w) qFatal("no child %s", Name);
    return w;
}

// A dark level with Gaussian lines at LinePixels.
std::vector<double> LampSpectrum() {
    // The dark level is 1000, and a line rises about 30000 above it with a sigma of 2.5 pixels.
    // Neighbouring lines are more than 150 pixels apart, so they do not overlap and the peak
    // finder has one clear maximum near each.
    std::vector<double> v(Pixels, 1000);
    for (std::size_t i = 0; i < v.size(); ++i)
        for (const double p : LinePixels) v[i] += 30000 * std::exp(-0.5 * std::pow((double(i) - p) / 2.5, 2));
    return v;
}

} // namespace

// The fakes, the context and the globals live as long as the class and are shared by the tests;
// init puts them back to a known state and builds a new chart and spectrometer. The tab is local
// to a test and so is gone before cleanup destroys the chart it refers to.
class TestFrameWavCalib : public QObject {
    Q_OBJECT

  private:
    // The tab reads the sets file while it is constructed, so a test that wants sets in the list
    // calls WriteSets first. It is shown because the tests check which panels are visible.
    std::unique_ptr<TFrameWavCalib> Open() {
        auto tab = std::make_unique<TFrameWavCalib>(Ctx, G, *Main);
        tab->resize(260, 600);
        tab->show();
        return tab;
    }

    // Reads through the view's model. An empty cell gives an empty string, and so does a row that
    // does not exist, so a check for emptiness alone does not prove the row is there.
    QString Cell(const TFrameWavCalib &T, int Row, int Column) {
        auto *grid = Child<QTableView>(T, "StringGridCalibTable");
        return grid->model()->index(Row, Column).data().toString();
    }
    // Unlike the tab's own CurrentRow this does not clamp: without a current cell it gives -1.
    int CurrentRow(const TFrameWavCalib &T) {
        return Child<QTableView>(T, "StringGridCalibTable")->currentIndex().row();
    }
    // Column 1 holds the pixels. The tab keeps this column when it moves to another row.
    void SetCurrentRow(TFrameWavCalib &T, int Row) {
        auto *grid = Child<QTableView>(T, "StringGridCalibTable");
        grid->setCurrentIndex(grid->model()->index(Row, 1));
    }
    // Sends real mouse events, so a disabled button does not react, which calling the handler
    // would not show.
    void Click(TFrameWavCalib &T, const char *Button) {
        QTest::mouseClick(Child<QToolButton>(T, Button), Qt::LeftButton);
    }
    // A right click on the main chart at x = Pixel, the mouse at rest.
    void RightClickAt(double Pixel, QPoint Moved = {}) {
        // The chart is 1200 wide for 2047 pixels, so one mouse step covers at least 1.7 of them: a
        // pick may land beside the pixel asked for.
        const QPoint at(static_cast<int>(std::lround(Main->XToPixel(Pixel))), Main->height() / 2);
        emit Main->mousePressed(Qt::RightButton, Qt::NoModifier, at);
        // A Moved other than zero makes the release miss the pressed point, as at the end of a
        // drag.
        emit Main->mouseReleased(Qt::RightButton, Qt::NoModifier, at + Moved);
    }
    // The order counts: "Hg Ar" becomes list position 0 and set 1, "Three" position 1 and set 2.
    // They have six and three lines, so the row count tells which one is loaded.
    void WriteSets() {
        TWavelengthSetFile sets(G.AppDataPath / WavelengthSetsFileName);
        sets.Add({"Hg Ar", LineWavelengths});
        sets.Add({"Three", {404.656, 546.074, 696.543}});
        sets.Save();
    }
    // The table holds the test's lines at their exact pixels, rounded.
    void FillLines(TFrameWavCalib &T) {
        const std::vector<double> lines = LineWavelengths;
        // Comes first because it makes the rows that the pixels go into. The pixels are then
        // rounded: 173.28 becomes 173 and 1967.555 becomes 1968.
        T.Session().Table().LoadWavelengths(lines);
        for (std::size_t i = 0; i < LinePixels.size(); ++i)
            T.Session().FillPixel(static_cast<int>(i), static_cast<int>(std::lround(LinePixels[i])));
    }

    test::WorkFolder Folder;
    FakeQuellan Quellan;
    FakeUserMessages Messages;
    ScriptedDialogs Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    // Built from the fakes declared above it, which therefore have to come first.
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
    AppGlobals G;
    std::unique_ptr<Chart> Main;
    std::vector<unsigned> Posted;

  private slots:
    void init() {
        // Emptied by assignment, not replaced by a new object, because Ctx goes on reporting to
        // this one.
        Messages = {};
        // Without an answer a dialog counts as cancelled.
        Dialogs.Answer = nullptr;
        Dialogs.Shown.clear();
        G.SetPaths(Folder.Work);
        // Drops the sets and device files of the test before, so the combo box starts empty unless
        // the test writes sets.
        fs::remove_all(G.AppDataPath);
        fs::create_directories(G.AppDataPath);
        // Mode 0 and XUnit 0 are what picking needs; the picking test changes them to see it
        // refused.
        G.PixelModeSetting.Mode = 0;
        G.ChartSetting.XUnit = 0;
        Quellan.Property.PixelCount = Pixels;
        // The fake library accepts a save with 1; a later test sets -1 to make it fail.
        Quellan.SaveResult = 1;
        Quellan.LastSavedWavCoefs.clear();
        // Needs the paths and the fake's pixel count set above.
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [this](unsigned M, std::intptr_t) { Posted.push_back(M); }, G.RefDrkFileCtrl,
                             G.AppDataPath});
        Main = std::make_unique<Chart>();
        Main->AddSeries(QStringLiteral("S1"));
        Main->SetSeriesColor(0, Qt::darkGreen);
        std::vector<double> x(Pixels);
        // The x values are the indices, so pixel p stands at x = p and a picked x can be compared
        // with LinePixels directly.
        for (int i = 0; i < Pixels; ++i) x[static_cast<std::size_t>(i)] = i;
        Main->SetSeriesData(0, x, LampSpectrum());
        // A fixed range makes the cursor's steps predictable: a hundredth of 0..2047 is 20.47.
        Main->SetAxisFixed(ChartAxis::Bottom, 0, Pixels - 1);
        Main->resize(1200, 500);
        Main->show();
        Main->ReplotNow();
    }
    void cleanup() {
        Main.reset();
        G.Spectrometer.reset();
    }

    void startsWithTheToolbarAndTheSetsOfTheFile() {
        WriteSets();
        auto tab = Open();
        QVERIFY(!Child<QWidget>(*tab, "PanelCalibrationData")->isVisible());
        QVERIFY(Child<QWidget>(*tab, "PanelCalibrationToolbar")->isVisible());
        auto *degree = Child<QSpinBox>(*tab, "SpinEditPolyDegree");
        // The degree box stands at its maximum and cannot be changed, so the fit is cubic.
        QCOMPARE(degree->value(), 3);
        QCOMPARE(degree->maximum(), 3);
        QVERIFY(!degree->isEnabled());
        // The peak finder becomes available when auto fill is switched on.
        QVERIFY(!Child<QCheckBox>(*tab, "CheckBoxPeakTools")->isEnabled());
        auto *sets = Child<QComboBox>(*tab, "ComBoBoxCalibSet");
        QCOMPARE(sets->count(), 2);
        QCOMPARE(sets->itemText(0), QStringLiteral("Hg Ar"));
        QCOMPARE(sets->currentIndex(), 0);
        QCOMPARE(Child<QToolButton>(*tab, "ToolBarCalibSet")->text(), QStringLiteral("Cal.Set"));
        QCOMPARE(Child<QToolButton>(*tab, "ToolBarCalibCurveFit")->toolTip(), QStringLiteral("Calc.Curve Fitting"));
        auto *grid = Child<QTableView>(*tab, "StringGridCalibTable");
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Wavelength(nm)"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Pixel Value"));
        // Selecting a set from code leaves the table as it is.
        QCOMPARE(grid->model()->rowCount(), 1);
        // A new table has one row, and it is empty.
        QCOMPARE(Cell(*tab, 0, 0), QString());
    }

    void theDataTableShowsTheChosenSet() {
        WriteSets();
        auto tab = Open();
        // The click goes through toggled to the handler, which loads the selected set, the first
        // one with six lines.
        Child<QCheckBox>(*tab, "CheckBoxEnableDataSet")->click();
        QVERIFY(Child<QWidget>(*tab, "PanelCalibrationData")->isVisible());
        QVERIFY(!Child<QWidget>(*tab, "PanelCalibrationToolbar")->isVisible());
        QCOMPARE(Child<QTableView>(*tab, "StringGridCalibTable")->model()->rowCount(), 6);
        QCOMPARE(Cell(*tab, 2, 0), QStringLiteral("546.074"));

        auto *sets = Child<QComboBox>(*tab, "ComBoBoxCalibSet");
        // Row 2 is 546.074 in the first set and 696.543 in the second, so this cell tells which
        // set the table holds.
        sets->setCurrentIndex(1);
        QCOMPARE(Cell(*tab, 2, 0), QStringLiteral("546.074"));
        // Emitted by hand in place of the user's choice from the list.
        emit sets->activated(1);
        QCOMPARE(Child<QTableView>(*tab, "StringGridCalibTable")->model()->rowCount(), 3);
        QCOMPARE(Cell(*tab, 2, 0), QStringLiteral("696.543"));

        Child<QCheckBox>(*tab, "CheckBoxEnableDataSet")->click();
        QVERIFY(!Child<QWidget>(*tab, "PanelCalibrationData")->isVisible());
        // Closing the panel hides the table and keeps its contents.
        QCOMPARE(Cell(*tab, 2, 0), QStringLiteral("696.543"));
    }

    void aDamagedSetShowsNoLinesAndSaysWhichSetItIs() {
        WriteSets();
        kv::IniFile ini(G.AppDataPath / WavelengthSetsFileName);
        // The count of the second set is no longer a number; the first set stays intact.
        ini.WriteString("Calibration Setting_2", "count", "7x");
        ini.Save();
        auto tab = Open();
        Child<QCheckBox>(*tab, "CheckBoxEnableDataSet")->click();
        // The damage is not noticed while the good set is in use: its lines load and no message
        // appears.
        QCOMPARE(Cell(*tab, 0, 0), QStringLiteral("404.656"));
        QVERIFY(Messages.Errors.empty());
        emit Child<QComboBox>(*tab, "ComBoBoxCalibSet")->activated(1);
        // The lines of the set shown before must not remain under the damaged set's name, so the
        // table falls back to one empty row.
        QCOMPARE(Child<QTableView>(*tab, "StringGridCalibTable")->model()->rowCount(), 1);
        QCOMPARE(Cell(*tab, 0, 0), QString());
        QCOMPARE(Messages.Errors.size(), std::size_t{1});
        // The message quotes the set's name, which the user knows, and not its section in the
        // file.
        QVERIFY(Messages.Errors.front().find("\"Three\"") != std::string::npos);
    }

    void theSetEditorIsShownAndTheListReloaded() {
        // No sets were written yet, so the two found at the end can come from the reload alone.
        auto tab = Open();
        QDialog editor;
        editor.setObjectName(QStringLiteral("FrmWavCalibSetup"));
        tab->SetSetEditor(&editor);
        // Plays the editor while the dialog counts as open. It returns 0, not an accepted result,
        // and the list must be read again all the same.
        Dialogs.Answer = [this](QDialog &) {
            WriteSets();
            return 0;
        };
        Click(*tab, "ToolBarCalibSet");
        QCOMPARE(Dialogs.Shown, QStringList{"FrmWavCalibSetup"});
        QCOMPARE(Child<QComboBox>(*tab, "ComBoBoxCalibSet")->count(), 2);
    }

    // "Coeff" shows the coefficient viewer modally.
    void theCoefficientViewerIsShown() {
        auto tab = Open();
        auto *coeff = Child<QAbstractButton>(*tab, "ToolBarCoeffSet");
        // The constructor passes a null viewer, which disables the button.
        QVERIFY(!coeff->isEnabled()); // none given yet
        QVERIFY(!coeff->toolTip().contains(QStringLiteral("Not available")));
        QDialog viewer;
        viewer.setObjectName(QStringLiteral("FrmWavCalViewer"));
        tab->SetCoefficientViewer(&viewer);
        QVERIFY(coeff->isEnabled());
        // Works with a real click because the viewer given above has enabled the button.
        Click(*tab, "ToolBarCoeffSet");
        QCOMPARE(Dialogs.Shown, QStringList{"FrmWavCalViewer"});
    }

    // A set name of any length never widens the tab (the side panel).
    void aLongSetNameNeverWidensTheTab() {
        WriteSets();
        auto tab = Open();
        // The width to compare with, taken while the list holds two short names.
        const int normal = tab->minimumSizeHint().width();
        TWavelengthSetFile sets(G.AppDataPath / WavelengthSetsFileName);
        // Far beyond both bounds, so the shown name and the tooltip are each cut.
        sets.Add({std::string(100000, 'N'), {404.656, 546.074, 696.543}});
        sets.Save();
        tab->LoadCalibrationSets();
        auto *combo = Child<QComboBox>(*tab, "ComBoBoxCalibSet");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(tab->minimumSizeHint().width(), normal);
        QVERIFY(combo->sizeHint().width() < 400);
        // The cut shows 40 characters and adds the ellipsis as one more.
        QCOMPARE(combo->itemText(2), QString(40, u'N') + QChar(0x2026));
        QCOMPARE(combo->itemData(2, Qt::ToolTipRole).toString(), QString(1024, u'N'));
        // A name that fits gets no tooltip.
        QVERIFY(!combo->itemData(0, Qt::ToolTipRole).isValid());
    }

    void tableButtonsWorkOnTheCurrentRow() {
        WriteSets();
        auto tab = Open();
        Child<QCheckBox>(*tab, "CheckBoxEnableDataSet")->click();
        FillLines(*tab);
        // Row 1 is neither the first nor the last, so a command that ignored the current row would
        // be noticed.
        SetCurrentRow(*tab, 1);
        // The empty row goes in at row 1 and pushes 435.833 down to row 2.
        Click(*tab, "ToolBarCalibAdd");
        QCOMPARE(CurrentRow(*tab), 1);
        QCOMPARE(Cell(*tab, 1, 0), QString());
        QCOMPARE(Cell(*tab, 2, 0), QStringLiteral("435.833"));
        // Row 1 is still current, so the row just added is deleted and 435.833 moves back up.
        Click(*tab, "ToolbarCalibDel");
        QCOMPARE(Cell(*tab, 1, 0), QStringLiteral("435.833"));
        // Empties the pixels and leaves the wavelengths standing.
        Click(*tab, "ToolBarCalibClear");
        QCOMPARE(Cell(*tab, 0, 1), QString());
        QCOMPARE(Cell(*tab, 0, 0), QStringLiteral("404.656"));
        // 900 is larger than the other wavelengths, so sorting takes it from row 0 to the last
        // row, 5.
        tab->Session().Table().SetCell(0, 0, QStringLiteral("900"));
        Click(*tab, "ToolbarCalibSort");
        QCOMPARE(Cell(*tab, 5, 0), QStringLiteral("900"));
        // A cell that is not a number stops the sort with a message. It counts rows from 1, so row
        // 0 is reported as row 1.
        tab->Session().Table().SetCell(0, 0, QStringLiteral("x"));
        Click(*tab, "ToolbarCalibSort");
        QCOMPARE(Messages.Errors, std::vector<std::string>{"Row 1: 'x' is not a valid floating point value"});
    }

    void autoFillPicksPixelsWithARightClick() {
        auto tab = Open();
        FillLines(*tab);
        // Leaves six wavelengths without pixels, so a filled cell must come from a pick.
        tab->Session().Table().ClearPixels();
        SetCurrentRow(*tab, 0);

        // Not in P0: the box will not stay checked.
        G.PixelModeSetting.Mode = 2;
        auto *autoFill = Child<QCheckBox>(*tab, "CheckBoxAutoFill");
        // The handler unchecks the box again during this click, so the box and AutoFill() must
        // both be off afterwards.
        autoFill->click();
        QVERIFY(!autoFill->isChecked());
        QVERIFY(!tab->AutoFill());
        G.PixelModeSetting.Mode = 0;

        RightClickAt(150);
        QCOMPARE(Cell(*tab, 0, 1), QString()); // picking is off
        autoFill->click();
        QVERIFY(tab->AutoFill());
        QVERIFY(Main->IsCursorActive());
        // The cursor stays where it is put, and peaks are found at the pick if the finder is on.
        QVERIFY(!Main->CursorSnaps());
        QCOMPARE(Main->CursorSeries(), 0);
        QCOMPARE(Main->CursorColor(), QColor(Qt::darkGreen));
        QVERIFY(Child<QCheckBox>(*tab, "CheckBoxPeakTools")->isEnabled());

        // Without the peak finder the pick is the pixel under the mouse, and the next row becomes
        // current.
        RightClickAt(148);
        QCOMPARE(Cell(*tab, 0, 1), QStringLiteral("148"));
        QCOMPARE(CurrentRow(*tab), 1);
        // The mouse moved between press and release: nothing.
        RightClickAt(420, QPoint(3, 0));
        // Row 1 is current after the first pick, so a wrongly accepted click would show up here.
        QCOMPARE(Cell(*tab, 1, 1), QString());
        // The left button picks nothing.
        const QPoint at(static_cast<int>(Main->XToPixel(420)), 100);
        emit Main->mousePressed(Qt::LeftButton, Qt::NoModifier, at);
        emit Main->mouseReleased(Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(Cell(*tab, 1, 1), QString());

        Child<QCheckBox>(*tab, "CheckBoxPeakTools")->click();
        QVERIFY(tab->PeakFinder());
        // 884 lies on the right flank of the line at 880.37; the finder goes to the maximum at
        // 880.
        RightClickAt(884);
        QCOMPARE(Cell(*tab, 1, 1), QStringLiteral("880"));
        QCOMPARE(CurrentRow(*tab), 2);
        // Outside the spectrum: nothing.
        RightClickAt(-40);
        QCOMPARE(Cell(*tab, 2, 1), QString());
        // Wavelengths on the x axis: nothing.
        G.ChartSetting.XUnit = 1;
        // The same click would be a valid pick with pixels on the axis.
        RightClickAt(1010);
        QCOMPARE(Cell(*tab, 2, 1), QString());
        G.ChartSetting.XUnit = 0;
        // The last row stays current.
        SetCurrentRow(*tab, 5);
        // The peak finder is still on and moves the pick to 1968, the pixel nearest to the line at
        // 1967.555.
        RightClickAt(1966);
        QCOMPARE(Cell(*tab, 5, 1), QStringLiteral("1968"));
        QCOMPARE(CurrentRow(*tab), 5);

        // Unchecking auto fill takes the peak finder with it, both the box and the flag, so the
        // next picking starts without it.
        tab->ClearAutoFill();
        QVERIFY(!tab->AutoFill());
        QVERIFY(!tab->PeakFinder());
        QVERIFY(!Child<QCheckBox>(*tab, "CheckBoxPeakTools")->isEnabled());
        QVERIFY(!Child<QCheckBox>(*tab, "CheckBoxPeakTools")->isChecked());
    }

    // The keyboard's way to the same picks: the arrows move the cursor on the
    // focused chart, Enter fills the pixel there, the peak finder applies.
    void autoFillPicksPixelsWithEnterAtTheCursor() {
        auto tab = Open();
        FillLines(*tab);
        tab->Session().Table().ClearPixels();
        SetCurrentRow(*tab, 0);
        QTest::keyClick(Main.get(), Qt::Key_Return);
        QCOMPARE(Cell(*tab, 0, 1), QString()); // picking is off
        auto *autoFill = Child<QCheckBox>(*tab, "CheckBoxAutoFill");
        QVERIFY(autoFill->toolTip().contains(QStringLiteral("Enter")));
        autoFill->click();
        // The chart's key help names what Enter does while picking is on.
        QVERIFY2(Main->KeyHelp().contains(QStringLiteral("Enter: fill the pixel")), qPrintable(Main->KeyHelp()));
        // A hundredth of 0..2047 a step: eight steps from 0 end at 163.76,
        // on the rising flank of the line at 173.28.
        for (int i = 0; i < 8; ++i) QTest::keyClick(Main.get(), Qt::Key_Right);
        QTest::keyClick(Main.get(), Qt::Key_Return);
        // 163.76 rounds to 164: with the finder off the pick does not move to the peak nearby.
        QCOMPARE(Cell(*tab, 0, 1), QStringLiteral("164"));
        QCOMPARE(CurrentRow(*tab), 1);
        Child<QCheckBox>(*tab, "CheckBoxPeakTools")->click();
        // The cursor has not moved from 163.76, so the finder alone explains the 173. The keypad's
        // Enter has a key code of its own and must pick as well.
        QTest::keyClick(Main.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Cell(*tab, 1, 1), QStringLiteral("173"));
        QCOMPARE(CurrentRow(*tab), 2);
        // Ended with the picking mode: Enter is the window's again.
        tab->ClearAutoFill();
        // The empty pick text takes the hint away again.
        QVERIFY(!Main->KeyHelp().contains(QStringLiteral("Enter")));
        QTest::keyClick(Main.get(), Qt::Key_Return);
        QCOMPARE(Cell(*tab, 2, 1), QString());
    }

    void theFitReportsAndPlots() {
        auto tab = Open();
        Child<QCheckBox>(*tab, "CheckBoxEnableDataSet")->click();
        FillLines(*tab);
        QSignalSpy plotted(tab.get(), &TFrameWavCalib::fitPlotted);
        QStringList lines;
        QString caption;
        // The box is local to the fit handler and gone when the click returns, so its caption and
        // labels are read while it counts as open.
        Dialogs.Answer = [&](QDialog &D) {
            caption = D.windowTitle();
            for (int i = 1; i <= 10; ++i)
                lines << Child<QLabel>(D, QStringLiteral("RzLabel%1").arg(i).toLatin1())->text();
            test::KeepPicture(D, QStringLiteral("wavcal_report_box.png"));
            return 1;
        };
        Click(*tab, "ToolBarCalibCurveFit");
        // The text is chosen by the same condition, so front() is not called on an empty list.
        QVERIFY2(Messages.Errors.empty(), Messages.Errors.empty() ? "" : Messages.Errors.front().c_str());
        QCOMPARE(Dialogs.Shown, QStringList{"FrmMsgBox"});
        QCOMPARE(caption, QStringLiteral("Calibration Coefficients"));
        QVERIFY(lines[0].startsWith(QStringLiteral("A0: ")));
        QVERIFY(lines[4].startsWith(QStringLiteral("deltaA: ")));
        QVERIFY(lines[4].contains(QStringLiteral(";    r^2:")));
        QVERIFY(lines[9].startsWith(QStringLiteral("deltaB: ")));
        QVERIFY(tab->Session().FittedWavCal().Valid);

        QCOMPARE(plotted.count(), 1);
        const auto plot = plotted.front().front().value<TWavCalibPlot>();
        QCOMPARE(plot.PointX.size(), LinePixels.size());
        // The table holds the rounded pixel, 880 for 880.37, while the wavelength keeps its
        // decimals.
        QCOMPARE(plot.PointX[2], 880.0);
        QCOMPARE(plot.PointY[2], 546.074);
        QCOMPARE(plot.CurveX.size(), std::size_t{Pixels});
        QCOMPARE(plot.PixelCount, Pixels);
        // By the lamp's rule pixel 1000 looks at 370 + 1000 / 5 = 570 nm. Rounding a pixel moves a
        // point by at most half a pixel, or 0.1 nm, which the tolerance of 0.2 covers.
        QVERIFY(std::fabs(plot.CurveY[1000] - 570) < 0.2);
        test::KeepPicture(*tab, QStringLiteral("wavcal_tab.png"));
    }

    void tooFewRowsAreRefusedWithTheReason() {
        auto tab = Open();
        FillLines(*tab);
        tab->Session().Table().ClearPixels();
        // Three points, at pixels 100, 200 and 300, cannot settle the four coefficients of a
        // cubic. The other three rows keep a wavelength without a pixel and do not count.
        for (int r = 0; r < 3; ++r) tab->Session().FillPixel(r, 100 * (r + 1));
        QSignalSpy plotted(tab.get(), &TFrameWavCalib::fitPlotted);
        Click(*tab, "ToolBarCalibCurveFit");
        QCOMPARE(Messages.Errors.size(), std::size_t{1});
        QVERIFY(Messages.Errors.front().starts_with("Can Not Process Fitting"));
        // The refusal leaves the handler before the report box is made, so there is no plot and no
        // valid fit either.
        QVERIFY(Dialogs.Shown.isEmpty());
        QCOMPARE(plotted.count(), 0);
        QVERIFY(!tab->Session().FittedWavCal().Valid);
    }

    void coefficientsAreSavedOnlyAfterAFit() {
        auto tab = Open();
        // Nothing was fitted, so the save is refused before anything reaches the library.
        Click(*tab, "ToolBarCoeffSave");
        QCOMPARE(Messages.Errors, std::vector<std::string>{"Save Wavelength Calib Para Error"});
        QVERIFY(Quellan.LastSavedWavCoefs.empty());

        FillLines(*tab);
        // Closes the report box that the fit shows.
        Dialogs.Answer = [](QDialog &) { return 1; };
        Click(*tab, "ToolBarCalibCurveFit");
        Click(*tab, "ToolBarCoeffSave");
        // Still the one message from before: the fit and this save added none.
        QCOMPARE(Messages.Errors.size(), std::size_t{1});
        QCOMPARE(Quellan.LastSavedWavCoefs.size(), std::size_t{8});
        // The saved values are also taken over into the spectrometer object, so it works with what
        // the device holds.
        QCOMPARE(G.Spectrometer->WavCalPara.A[0], Quellan.LastSavedWavCoefs[0]);
        // A library that fails gives the same message as a missing fit.
        Quellan.SaveResult = -1;
        Click(*tab, "ToolBarCoeffSave");
        QCOMPARE(Messages.Errors.back(), std::string("Save Wavelength Calib Para Error"));
    }

    void tableFilesGoThroughTheDialogs() {
        auto tab = Open();
        FillLines(*tab);
        const fs::path file = G.Spectrometer->DeviceDir / "lamp.cal";
        QString folder;
        Dialogs.Answer = [&](QDialog &D) {
            // The cast to a reference throws if another kind of dialog is shown, so a wrong dialog
            // cannot pass unnoticed.
            auto &files = dynamic_cast<QFileDialog &>(D);
            folder = files.directory().absolutePath();
            files.selectFile(QString::fromStdString(file.string()));
            return int(QDialog::Accepted);
        };
        Click(*tab, "ToolBarCalibSave");
        QCOMPARE(Dialogs.Shown, QStringList{"DialogSaveCalTable"});
        // The device has a folder, so the dialog starts there and not in the application's data
        // folder.
        QCOMPARE(folder, QDir(QString::fromStdString(G.Spectrometer->DeviceDir.string())).absolutePath());
        // A line holds the pixel, then the wavelength, and ends with CR LF.
        QVERIFY(kv::ReadFileBytes(file).starts_with("173 4.04656000000000E+0002\r\n"));

        // Replaces the six rows by one, so finding six again proves that the file was read.
        tab->Session().Table().LoadWavelengths(std::vector<double>{1});
        Click(*tab, "ToolBarCalibOpen");
        QCOMPARE(Dialogs.Shown.back(), QStringLiteral("DialogOpenCalTable"));
        QCOMPARE(Child<QTableView>(*tab, "StringGridCalibTable")->model()->rowCount(), 6);
        QCOMPARE(Cell(*tab, 5, 1), QStringLiteral("1968"));

        kv::test::write_bytes(file, "150 4.04656E+0002\r\n420 4.35833E+0002 \r\n812\r\n");
        Click(*tab, "ToolBarCalibOpen");
        QCOMPARE(Messages.Errors.size(), std::size_t{1});
        QVERIFY(Messages.Errors.front().find("Line 3") != std::string::npos);
        QCOMPARE(Child<QTableView>(*tab, "StringGridCalibTable")->model()->rowCount(), 6);

        // Cancelled: nothing happens.
        Dialogs.Answer = nullptr;
        Click(*tab, "ToolBarCalibSave");
        // The count has not grown, so cancelling is not reported as an error.
        QCOMPARE(Messages.Errors.size(), std::size_t{1});
    }

    void theReportBoxClosesWithResultOne() {
        test::LogWatch log;
        {
            // The inner block destroys the box before the log is compared, so the line from its
            // destructor is there too.
            TFrmMsgBox box;
            QCOMPARE(box.windowTitle(), QStringLiteral("Message Box"));
            const QString lines[] = {QStringLiteral("one"), QStringLiteral("two")};
            // Two lines for ten labels: the rest must be empty, down to the tenth.
            box.SetLines(lines);
            QCOMPARE(Child<QLabel>(box, "RzLabel2")->text(), QStringLiteral("two"));
            QCOMPARE(Child<QLabel>(box, "RzLabel10")->text(), QString());
            // exec() blocks until the box is closed, so the click is queued beforehand and runs
            // inside the box's own event loop.
            QTimer::singleShot(0, &box, [&box] {
                const auto buttons = box.findChildren<QPushButton *>();
                QCOMPARE(buttons.size(), 1);
                QCOMPARE(buttons.front()->text(), QStringLiteral("Close"));
                buttons.front()->click();
            });
            QCOMPARE(box.exec(), 1);
        }
        QCOMPARE(log.Lines(), (std::vector<std::string>{"Create TFrmMsgBox", "Destroy TFrmMsgBox"}));
    }
};

} // namespace lumeris

// Supplies main with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(lumeris::TestFrameWavCalib)
#include "test_frame_wav_calib.moc"
