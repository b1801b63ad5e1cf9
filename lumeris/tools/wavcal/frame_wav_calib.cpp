/*
 * Ties the tab's widgets, one TWavCalibSession and the main chart together. A click runs its
 * handler inside Guarded, so a handler needs no error handling of its own: what fails in the
 * session reaches the user through Ctx_.Messages, and the handler's later steps do not run. The
 * grid's current row is the state shared by the add, delete and picking commands. A pick passes
 * from the chart through AutoFillPixelAt into that row, then moves the row on. The fit reads the
 * table and stays in the session, from where the coefficient save hands it to the spectrometer.
 */
#include "frame_wav_calib.h"

#include "app_globals.h"
#include "chart.h"
#include "frm_msg_box.h"
#include "guarded_call.h"
#include "qt_seams.h"
#include "spectrometer.h"
#include "ui_FrameWavCalib.h"
#include "wavelength_sets.h"
#include "table_keys.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>

#include <algorithm>
#include <utility>

namespace lumeris {

namespace {

// Lower bounds, in screen pixels.
constexpr int WavelengthColumnWidth = 80;
constexpr int PixelColumnWidth = 88;
// Set names come from a file the user may edit: a long one is shown cut,
// whole (up to a bound) in its tooltip, and never widens the side panel.
constexpr qsizetype SetNameShown = 40;
constexpr qsizetype SetNameTip = 1024;

} // namespace

TFrameWavCalib::TFrameWavCalib(const AppContext &Ctx, AppGlobals &G, Chart &MainChart, QWidget *Parent)
    : QWidget(Parent), Ctx_(Ctx), G_(G), MainChart_(MainChart), Ui_(std::make_unique<Ui::TFrameWavCalib>()) {
    Ui_->setupUi(this);
    // With this policy the combo box takes its width from the minimum of 8 characters below and
    // not from its longest item.
    Ui_->ComBoBoxCalibSet->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Ui_->ComBoBoxCalibSet->setMinimumContentsLength(8);
    QTableView &grid = *Ui_->StringGridCalibTable;
    // The view does not own its model; the table belongs to Session_.
    grid.setModel(&Session_.Table());
    LetKeysLeaveTable(grid);
    // At least wide enough for the header texts in the user's font.
    const QHeaderView &header = *grid.horizontalHeader();
    // A header that asks for 95 gets 95; one that asks for 60 still gets 80.
    grid.setColumnWidth(TWavCalibTable::WavelengthColumn,
                        std::max(WavelengthColumnWidth, header.sectionSizeHint(TWavCalibTable::WavelengthColumn)));
    grid.setColumnWidth(TWavCalibTable::PixelColumn,
                        std::max(PixelColumnWidth, header.sectionSizeHint(TWavCalibTable::PixelColumn)));
    // Gives the add, delete and picking commands a row to start from.
    SetCurrentRow(0);
    // The grid's corner button selects every cell.
    if (auto *corner = grid.findChild<QAbstractButton *>()) corner->setAccessibleName(QStringLiteral("Select all"));

    // Passing this as the connection's context ends the connection with the tab; Handler is
    // captured by value because it is gone when bind returns.
    const auto bind = [this](QAbstractButton *Button, void (TFrameWavCalib::*Handler)()) {
        connect(Button, &QAbstractButton::clicked, this, [this, Handler] { Guarded([&] { (this->*Handler)(); }); });
    };
    bind(Ui_->ToolBarCalibSet, &TFrameWavCalib::ToolBarCalibSetClick);
    bind(Ui_->ToolBarCoeffSet, &TFrameWavCalib::ToolBarCoeffSetClick);
    // No viewer yet, so this disables the button.
    SetCoefficientViewer(nullptr);
    bind(Ui_->ToolBarCalibAdd, &TFrameWavCalib::ToolBarCalibAddClick);
    bind(Ui_->ToolbarCalibDel, &TFrameWavCalib::ToolbarCalibDelClick);
    bind(Ui_->ToolBarCalibClear, &TFrameWavCalib::ToolBarCalibClearClick);
    bind(Ui_->ToolbarCalibSort, &TFrameWavCalib::ToolbarCalibSortClick);
    bind(Ui_->ToolBarCalibSave, &TFrameWavCalib::ToolBarCalibSaveClick);
    bind(Ui_->ToolBarCalibOpen, &TFrameWavCalib::ToolBarCalibOpenClick);
    bind(Ui_->ToolBarCalibCurveFit, &TFrameWavCalib::ToolBarCalibCurveFitClick);
    bind(Ui_->ToolBarCoeffSave, &TFrameWavCalib::ToolBarCoeffSaveClick);
    // Only the user's choice loads a set; one made from code does not.
    connect(Ui_->ComBoBoxCalibSet, &QComboBox::activated, this,
            [this](int Index) { Guarded([&] { ComBoBoxCalibSetChange(Index); }); });
    // Check boxes set from code run their handlers as a click does.
    connect(Ui_->CheckBoxEnableDataSet, &QCheckBox::toggled, this,
            [this](bool On) { Guarded([&] { CheckBoxEnableDataSetClick(On); }); });
    connect(Ui_->CheckBoxAutoFill, &QCheckBox::toggled, this,
            [this](bool On) { Guarded([&] { CheckBoxAutoFillClick(On); }); });
    // This slot and MainChartMouseDown merely store their arguments, so they are connected without
    // the guard.
    connect(Ui_->CheckBoxPeakTools, &QCheckBox::toggled, this, &TFrameWavCalib::CheckBoxPeakToolsClick);
    connect(&MainChart_, &Chart::mousePressed, this, &TFrameWavCalib::MainChartMouseDown);
    connect(&MainChart_, &Chart::cursorPicked, this,
            [this](double X, double) { Guarded([&] { AutoFillPixelAt(X); }); });
    connect(&MainChart_, &Chart::mouseReleased, this,
            [this](Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint At) {
                Guarded([&] { MainChartMouseUp(Button, Shift, At); });
            });
    // A failure to read the sets file is reported here instead of leaving the constructor.
    Guarded([&] { LoadCalibrationSets(); });
}

// Defined here because unique_ptr must see the complete Ui::TFrameWavCalib to delete it, and the
// header just declares that class.
TFrameWavCalib::~TFrameWavCalib() = default;

// The header has the declaration alone, so calls to this template must stay in this file.
template <class F> void TFrameWavCalib::Guarded(F &&Command) { RunGuarded(Ctx_.Messages, std::forward<F>(Command)); }

// Without a current cell Qt gives row -1, which becomes 0 here.
int TFrameWavCalib::CurrentRow() const { return std::max(Ui_->StringGridCalibTable->currentIndex().row(), 0); }

void TFrameWavCalib::SetCurrentRow(int Row) {
    QTableView &grid = *Ui_->StringGridCalibTable;
    // Keeps the user's column; -1 (no current cell) becomes column 0.
    const int column = std::max(grid.currentIndex().column(), 0);
    grid.setCurrentIndex(Session_.Table().index(Row, column));
}

// ---- Sets and panels -------------------------------------------------------------

void TFrameWavCalib::LoadCalibrationSets() {
    // Refilling forgets the earlier choice: the first set is selected again afterwards.
    QComboBox &sets = *Ui_->ComBoBoxCalibSet;
    sets.clear();
    // Items must keep the order of SetNames, because ComBoBoxCalibSetChange finds the set by its
    // position and not by its text.
    for (const std::string &name : TWavCalibSession::SetNames(G_.AppDataPath / WavelengthSetsFileName)) {
        const QString whole = QString::fromStdString(name);
        if (whole.size() <= SetNameShown) {
            sets.addItem(whole);
            continue;
        }
        // A name of 100000 characters shows 40 and an ellipsis, with 1024 in the tooltip. Loading
        // is not affected, as the text is not used to look up the set.
        sets.addItem(whole.left(SetNameShown) + QChar(0x2026));
        sets.setItemData(sets.count() - 1, whole.left(SetNameTip), Qt::ToolTipRole);
    }
    if (sets.count() > 0) sets.setCurrentIndex(0);
}

void TFrameWavCalib::ComBoBoxCalibSetChange(int Index) {
    // An empty combo box has index -1, which arrives here when the data panel is opened without
    // any sets.
    if (Index < 0) return;
    Guarded([&] {
        // List positions count from 0 and sets from 1: position 1 loads set 2. A set that cannot
        // be used comes back as a text, not as an exception, so it is reported here.
        if (const auto problem = Session_.LoadSet(G_.AppDataPath / WavelengthSetsFileName, Index + 1))
            Ctx_.Messages.Error(*problem);
    });
}

// Swaps the two panels, so one of them shows at a time. Checking loads the selected set into the
// table; unchecking leaves the table alone.
void TFrameWavCalib::CheckBoxEnableDataSetClick(bool Checked) {
    Ui_->PanelCalibrationData->setVisible(Checked);
    Ui_->PanelCalibrationToolbar->setVisible(!Checked);
    if (Checked) ComBoBoxCalibSetChange(Ui_->ComBoBoxCalibSet->currentIndex());
}

void TFrameWavCalib::ToolBarCalibSetClick() {
    if (SetEditor_) Ctx_.Dialogs.Exec(*SetEditor_);
    // The editor may have rewritten the file, so the list is read again whatever the dialog
    // returned.
    LoadCalibrationSets();
}

// The viewer is not owned: it must live as long as the tab can show it, or be taken back with
// nullptr.
void TFrameWavCalib::SetCoefficientViewer(QDialog *Viewer) {
    CoefficientViewer_ = Viewer;
    Ui_->ToolBarCoeffSet->setEnabled(Viewer != nullptr);
}

void TFrameWavCalib::ToolBarCoeffSetClick() {
    if (CoefficientViewer_) Ctx_.Dialogs.Exec(*CoefficientViewer_);
}

// ---- Table editing -----------------------------------------------------------------

void TFrameWavCalib::ToolBarCalibAddClick() {
    // Read before the insertion, which shifts the current cell down. With row 1 current, the new
    // empty row becomes row 1, the old one row 2, and row 1 is made current again.
    const int row = CurrentRow();
    Session_.Table().InsertRow(row);
    SetCurrentRow(row);
}

void TFrameWavCalib::ToolbarCalibDelClick() { Session_.Table().DeleteRow(CurrentRow()); }

// The wavelengths stay, ready for new pixels.
void TFrameWavCalib::ToolBarCalibClearClick() { Session_.Table().ClearPixels(); }

void TFrameWavCalib::ToolbarCalibSortClick() { Session_.Table().Sort(); }

// ---- Calibration-table files ----------------------------------------------------------

std::optional<std::filesystem::path> TFrameWavCalib::AskCalFile(bool Save) {
    const FocusReturn keyboard;
    QFileDialog dialog(this);
    dialog.setObjectName(Save ? QStringLiteral("DialogSaveCalTable") : QStringLiteral("DialogOpenCalTable"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening requires an existing file.
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Wav Calib Set File (*.cal *.CAL)"));
    const TSpectrometer *s = G_.Spectrometer.get();
    // Starts in the device's own folder if there is a spectrometer that has one, otherwise in the
    // application's data folder.
    const std::filesystem::path &folder = s && !s->DeviceDir.empty() ? s->DeviceDir : G_.AppDataPath;
    dialog.setDirectory(QString::fromStdString(folder.string()));
    if (Ctx_.Dialogs.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void TFrameWavCalib::ToolBarCalibSaveClick() {
    if (const auto file = AskCalFile(true)) Session_.SaveTable(*file);
}

void TFrameWavCalib::ToolBarCalibOpenClick() {
    if (const auto file = AskCalFile(false)) {
        Session_.LoadTable(*file);
        // Picking then begins at the first line. A file that is refused leaves the handler before
        // this step.
        SetCurrentRow(0);
    }
}

// ---- Fit and save -----------------------------------------------------------------------

void TFrameWavCalib::ToolBarCalibCurveFitClick() {
    const TSpectrometer *s = G_.Spectrometer.get();
    if (!s) return;
    // A polynomial of degree n has n + 1 coefficients, so degree 3 asks for 4. If the fit is
    // refused, neither the report nor the plot follows.
    const TWavCalibFit fit = Session_.Fit(Ui_->SpinEditPolyDegree->value() + 1);

    TFrmMsgBox box(this);
    box.setWindowTitle(QStringLiteral("Calibration Coefficients"));
    box.SetLines(FitReportLines(fit));
    // The result is ignored: the plot is sent however the box was closed.
    Ctx_.Dialogs.Exec(box);

    TWavCalibPlot plot;
    for (const TCalibPoint &p : Session_.Table().FitPoints()) {
        plot.PointX.push_back(p.Pixel);
        plot.PointY.push_back(p.Wavelength);
    }
    plot.PixelCount = s->PixelCount;
    // Evaluates the fit over the detector's pixels: 2048 pixels give 2048 curve points.
    FitCurve(fit.Para, s->PixelCount, plot.CurveX, plot.CurveY);
    emit fitPlotted(plot);
}

void TFrameWavCalib::ToolBarCoeffSaveClick() {
    if (TSpectrometer *s = G_.Spectrometer.get()) Session_.SaveCoefficients(*s);
}

// ---- Picking pixels from the main chart ------------------------------------------------------

void TFrameWavCalib::CheckBoxAutoFillClick(bool Checked) {
    // Picking needs mode 0. In another mode the box springs back; that setChecked re-enters this
    // handler with false and returns here too.
    if (G_.PixelModeSetting.Mode != 0) {
        if (Checked) Ui_->CheckBoxAutoFill->setChecked(false);
        return;
    }
    AutoFill_ = Checked;
    Ui_->CheckBoxPeakTools->setEnabled(Checked);
    // Enter on the focused chart picks at the cursor as a right click does.
    MainChart_.SetCursorPick(Checked ? tr("fill the pixel into the calibration table") : QString());
    if (Checked) {
        // Picks read series 0, so the cursor goes there as well. Without snapping it can stand
        // between data points, and PickCalibrationPixel decides on the pixel.
        MainChart_.SetCursorSeries(0);
        MainChart_.SetCursorColor(MainChart_.SeriesColor(0));
        MainChart_.SetCursorSnap(false);
        MainChart_.SetCursorActive(true);
    } else {
        // The toggled signal of this box clears PeakFinder_ too.
        Ui_->CheckBoxPeakTools->setChecked(false);
    }
}

// Goes through the check box, so its handler does the switching; if it is unchecked already,
// nothing happens.
void TFrameWavCalib::ClearAutoFill() { Ui_->CheckBoxAutoFill->setChecked(false); }

void TFrameWavCalib::CheckBoxPeakToolsClick(bool Checked) { PeakFinder_ = Checked; }

void TFrameWavCalib::MainChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint At) {
    Pressed_ = Press{Button, Shift, At};
}

// Recognises a click at rest: same button, same point. The press is used up first, so it cannot
// pair with a later release. A release 3 pixels to the right of the press picks nothing.
void TFrameWavCalib::MainChartMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint At) {
    if (!Pressed_) return;
    const Press press = *Pressed_;
    Pressed_.reset();
    if (press.Button == Button && press.At == At && Button == Qt::RightButton) AutoFillPixel(At);
}

void TFrameWavCalib::AutoFillPixel(QPoint At) { AutoFillPixelAt(MainChart_.PixelToX(At.x())); }

void TFrameWavCalib::AutoFillPixelAt(double X) {
    // A pick is a pixel number, so the bottom axis must show pixels (XUnit 0).
    if (!AutoFill_ || G_.ChartSetting.XUnit != 0) return;
    const std::vector<double> spectrum = MainChart_.SeriesY(0);
    // Gives nothing for an X outside the spectrum. With the peak finder on, a pick at 884 beside a
    // line at 880.37 gives 880.
    const auto pixel = PickCalibrationPixel(X, spectrum, PeakFinder_);
    if (!pixel) return;
    // FillPixel returns the row to go on with: the next one, or the same one at the end of the
    // table.
    SetCurrentRow(Session_.FillPixel(CurrentRow(), *pixel));
}

} // namespace lumeris
