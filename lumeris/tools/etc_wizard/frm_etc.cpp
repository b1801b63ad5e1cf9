/*
 * Passes the user's actions to the calibration wizard and redraws the window from the wizard's
 * state, keeping no copy of the list or the fit itself. Buttons and menu entries run their
 * commands through Guarded. The wizard answers through the view interface: WizardChanged redraws
 * everything, while ShowDataPage and SelectRow move the user to a page or a row. Showing the
 * window opens the wizard's session and done closes it, so one window can be shown again and
 * again.
 */
#include "frm_etc.h"

#include "chart.h"
#include "etc_list_file.h"
#include "event_log.h"
#include "kv_text_files.h"
#include "tool_forms.h"
#include "table_keys.h"
#include "ui_FrmETC.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>

#include <filesystem>
#include <system_error>

namespace lumeris {

namespace {

namespace fs = std::filesystem;

QString FromStd(const std::string &Text) { return QString::fromStdString(Text); }

// The text-file entry of the file-type table.
FileDialogRequest ListDialog(bool Save) {
    return {Save, {QStringLiteral("Text File(*.TXT) (*.txt *.TXT)")}, 1, QStringLiteral("txt"), {}, {}};
}

// The fit grids: "Coeff" under the first column, "A[k]" over the others.
void ShowCoefficientGrid(QTableWidget &Grid, int Terms, const std::vector<std::string> &Texts) {
    Grid.setColumnCount(Terms + 1);
    Grid.setRowCount(1);
    QStringList headings{QString()};
    for (int k = 0; k < Terms; ++k) headings << QStringLiteral("A[%1]").arg(k);
    Grid.setHorizontalHeaderLabels(headings);
    SetCellText(Grid, 0, 0, QStringLiteral("Coeff"));
    // A term without a text gets an empty cell, so no value of an earlier fit stays behind. With
    // Terms 3 and two texts, columns 1 and 2 are filled and column 3 is blanked.
    for (int k = 0; k < Terms; ++k)
        SetCellText(Grid, 0, k + 1,
                    k < static_cast<int>(Texts.size()) ? FromStd(Texts[static_cast<std::size_t>(k)]) : QString());
}

} // namespace

// Private, so its uses are all in this file and the definition need not be in the header.
template <class F> void TFrmETC::Guarded(F &&Command) { RunGuarded(Ctx_.Messages, std::forward<F>(Command)); }

// The wizard is handed the step timer and this window as its view. Both the timer and Ui_ are
// declared before Wizard_ in the class, so they exist before the wizard is constructed and outlive
// it on destruction. Keep that order when adding members.
TFrmETC::TFrmETC(const AppContext &Ctx, TSpectrometer *Spectrometer, IMeasureGrab &Grab, IFileDialogs &Files,
                 fs::path DataPath, QWidget *Parent)
    : QDialog(Parent), Ctx_(Ctx), Files_(Files), DataPath_(std::move(DataPath)), Ui_(std::make_unique<Ui::TFrmETC>()),
      Wizard_(Spectrometer, Grab, TimerFrmETC, Ctx.Messages, *this) {
    Ui_->setupUi(this);
    Ui_->PanelPolyETC->hide();
    SetupCharts();
    SetupGrids();

    PopMenuGridETC = new QMenu(this);
    PopMenuGridETC->setObjectName(QStringLiteral("PopMenuGridETC"));
    // The command pointer is captured by value, because this helper's arguments are gone by the
    // time the action fires.
    const auto item = [this](const char *Name, const char *Caption, void (TFrmETC::*Command)()) {
        QAction *action = PopMenuGridETC->addAction(QString::fromLatin1(Caption));
        action->setObjectName(QLatin1String(Name));
        connect(action, &QAction::triggered, this, [this, Command] { Guarded([&] { (this->*Command)(); }); });
        return action;
    };
    item("SetETMinMax", "Set E.T. with MinET and MaxET ", &TFrmETC::SetETMinMaxClick);
    item("SetETMax", "Set E.T. with maxET", &TFrmETC::SetETMaxClick);
    PopMenuGridETC->addSeparator();
    item("ExportData", "Export data ...", &TFrmETC::ExportDataClick);
    // This action is kept in a member because WizardChanged disables it during a run.
    ImportData = item("ImportData", "Import data...", &TFrmETC::ImportDataClick);
    connect(Ui_->GridETC, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopMenuGridETC->popup(Ui_->GridETC->viewport()->mapToGlobal(At)); });

    connect(Ui_->BtnStartETC, &QPushButton::clicked, this, [this] { Guarded([&] { BtnStartETCClick(); }); });
    connect(Ui_->btnFrmETCSave, &QPushButton::clicked, this, [this] { Guarded([&] { btnFrmETCSaveClick(); }); });
    // toggled fires when the button goes on and when it goes off, so watching this one button
    // covers a switch in either direction.
    connect(Ui_->RadioSetETAuto, &QRadioButton::toggled, this, [this] { RadioGroupSetETClick(); });
    connect(Ui_->RadioRawDataView, &QRadioButton::toggled, this,
            [this](bool On) { Ui_->PageCtrlView->setCurrentWidget(On ? Ui_->TabShtData : Ui_->TabShtCoeff); });
    connect(Ui_->EditPolyDegreeData, &QSpinBox::valueChanged, this, [this](int Terms) {
        if (!Filling_) Guarded([&] { Wizard_.ChangePolyTerms(Terms); });
    });
    connect(Ui_->GridETC, &QTableWidget::cellChanged, this, &TFrmETC::GridETCChanged);

    // Without a spectrometer these values stay in the boxes, because showEvent then returns before
    // it copies the request's pixel range into them.
    if (!Spectrometer) {
        Ui_->FrmETCEditStartPixel->setValue(1820);
        Ui_->FrmETCEditEndPixel->setValue(1830);
    }
    NameTableCorners(*this);
    LetKeysLeaveTables(*this);
    AddEvent("Create TFrmETC");
}

TFrmETC::~TFrmETC() { AddEvent("Destroy TFrmETC"); }

void TFrmETC::SetupCharts() {
    Chart &raw = *Ui_->ChartFrmETCData;
    raw.SetTitle(QStringLiteral("Exposure Time Linear Calibration(Raw Data View)"));
    raw.SetLegendVisible(true);
    // ShowSeries draws by the indices kept here.
    SeriesData_ = raw.AddSeries(QStringLiteral("Measured Data"), SeriesStyle::Points);
    SeriesLine_ = raw.AddSeries(QStringLiteral("Expected Data"));
    SeriesFitted_ = raw.AddSeries(QStringLiteral("FittedData"));
    raw.SetSeriesColor(SeriesData_, QColor(255, 0, 0));
    raw.SetSeriesColor(SeriesLine_, QColor(0, 128, 0));
    raw.SetSeriesColor(SeriesFitted_, QColor(0, 0, 255));

    Chart &coeff = *Ui_->ChartFrmETCCoeff;
    coeff.SetTitle(QStringLiteral("Exposure Time Linear Calibration(CoefficientView)"));
    coeff.SetLegendVisible(true);
    coeff.AddSeries(QStringLiteral("Calced ETC Coeff"));
    coeff.AddSeries(QStringLiteral("Fitted ETC Coeff"));
    coeff.AddSeries(QString());
}

void TFrmETC::SetupGrids() {
    QTableWidget &grid = *Ui_->GridETC;
    SetupExposureGrid(grid, 120);
    for (QTableWidget *fit : {Ui_->GridPolyData, Ui_->GridPolyETC}) {
        fit->verticalHeader()->hide();
        // The column width is measured in the grid's own font from a sample with a sign, eight
        // decimals and an exponent, plus 16 pixels of room.
        fit->horizontalHeader()->setDefaultSectionSize(
            fit->fontMetrics().horizontalAdvance(QStringLiteral("-0.00000000E-00")) + 16);
        ShowCoefficientGrid(*fit, Wizard_.FitTerms(), {});
    }
}

// ---- Show and close ------------------------------------------------------------

void TFrmETC::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    // A window brought back from the task bar is not shown anew.
    if (Event->spontaneous()) return;
    // Starts as false, so a Show that does not return normally counts as a refusal.
    bool shown = false;
    Guarded([&] { shown = Wizard_.Show(); });
    // The reject is queued, so it runs from the event loop once this show event is over and does
    // not hide the dialog while it is still being shown.
    if (!shown) {
        // Without a spectrometer there is nothing to calibrate.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    Ui_->EditPolyDegreeData->setMaximum(15);
    ShowCoefficientGrid(*Ui_->GridPolyETC, Wizard_.FitTerms(), {});
    Ui_->FrmETCEditStartPixel->setValue(Wizard_.Request.MeasureStartPixel);
    Ui_->FrmETCEditEndPixel->setValue(Wizard_.Request.MeasureEndPixel);
    // toggled fires only on a change, so the choice already set in the buttons has to be passed to
    // the wizard here.
    RadioGroupSetETClick();
}

// QDialog's accept and reject both end here, and closing the window by its frame calls reject, so
// the wizard is closed whichever way the dialog ends. That includes the queued reject after a
// refused Show.
void TFrmETC::done(int Result) {
    Guarded([&] { Wizard_.Close(); });
    WizardChanged();
    QDialog::done(Result);
}

// ---- What the wizard shows -------------------------------------------------------

void TFrmETC::WizardChanged() {
    // Writing cells and the spin box raises the same signals as the user's edits. Without this
    // flag the redraw would send its own texts back to SetExposureText and call ChangePolyTerms
    // from inside the wizard's notification. It must stay set until the last of these writes.
    Filling_ = true;
    ShowList();
    ShowFit();
    ShowSeries();
    // Screen readers say what the button does now, as its caption does.
    const QString caption = FromStd(std::string(Wizard_.Caption()));
    Ui_->BtnStartETC->setText(caption);
    Ui_->BtnStartETC->setAccessibleName(caption);
    Ui_->btnFrmETCSave->setEnabled(Wizard_.SaveEnabled() && !Wizard_.Running());
    Ui_->EditPolyDegreeData->setEnabled(Wizard_.PolyTermsEnabled() && !Wizard_.Running());
    Ui_->EditPolyDegreeData->setValue(Wizard_.PolyTerms());
    ImportData->setEnabled(!Wizard_.Running());
    Filling_ = false;
}

void TFrmETC::ShowList() {
    QTableWidget &grid = *Ui_->GridETC;
    const bool editable = !Wizard_.Automatic();
    grid.setRowCount(Wizard_.RowCount());
    // The wizard counts rows from 1 and the table from 0, so the wizard's row 7 is table row 6.
    for (int r = 1; r <= Wizard_.RowCount(); ++r) {
        const TEtcListRowText &row = Wizard_.Row(r);
        SetCellText(grid, r - 1, 0, QString::number(r));
        SetCellText(grid, r - 1, 1, FromStd(row.Output));
        SetCellText(grid, r - 1, 2, FromStd(row.Exposure), editable);
    }
    // Row 0 stands for no current row here and has no table item to scroll to.
    if (Wizard_.State() == TEtcWizard::TState::ListRun && Wizard_.CurrentRow() > 0)
        grid.scrollToItem(grid.item(Wizard_.CurrentRow() - 1, 0));
}

void TFrmETC::ShowFit() {
    ShowCoefficientGrid(*Ui_->GridPolyData, Wizard_.FitTerms(), Wizard_.CoefficientTexts());
    Ui_->lblPolyFitRSqr->setText(FromStd(Wizard_.RSquaredText()));
}

void TFrmETC::ShowSeries() {
    Chart &chart = *Ui_->ChartFrmETCData;
    DrawPoints(chart, SeriesData_, Wizard_.SeriesData());
    DrawPoints(chart, SeriesLine_, Wizard_.SeriesLine());
    DrawPoints(chart, SeriesFitted_, Wizard_.SeriesFitted());
}

void TFrmETC::ShowDataPage() { Ui_->RadioRawDataView->setChecked(true); }

void TFrmETC::SelectRow(int Row) {
    QTableWidget &grid = *Ui_->GridETC;
    // Column 2 holds the exposure text, so the user can retype the value at once.
    grid.setCurrentCell(Row - 1, 2);
    grid.setFocus();
}

// ---- Commands ------------------------------------------------------------------

void TFrmETC::RadioGroupSetETClick() {
    const bool automatic = Ui_->RadioSetETAuto->isChecked();
    Ui_->PanelMaxCCD->setEnabled(automatic);
    Wizard_.SetAutomatic(automatic);
}

void TFrmETC::GridETCChanged(int Row, int Column) {
    // Drops the writes of a redraw, and changes in the number and output columns, which are not
    // the user's to set.
    if (Filling_ || Column != 2) return;
    Wizard_.SetExposureText(Row + 1, Ui_->GridETC->item(Row, Column)->text().toStdString());
}

void TFrmETC::BtnStartETCClick() {
    // The maximum output is passed in manual mode too, although its panel is disabled then.
    Wizard_.StartClick(
        {Ui_->FrmETCEditStartPixel->value(), Ui_->FrmETCEditEndPixel->value(), Ui_->EditMaxCCDOutput->value()});
}

void TFrmETC::btnFrmETCSaveClick() { Wizard_.Save(); }
void TFrmETC::SetETMinMaxClick() { Wizard_.SetETMinMax(); }
void TFrmETC::SetETMaxClick() { Wizard_.SetETMax(); }

void TFrmETC::ExportDataClick() {
    // Export and import remember their folders separately, so saving a list elsewhere does not
    // move the place where the import dialog starts. Both begin at DataPath_.
    const auto file = AskFileName(Files_, *this, ListDialog(true), SaveFolder_, DataPath_);
    if (!file) return;
    try {
        kv::WriteFileAtomically(*file, Wizard_.ListText());
    } catch (const kv::IoError &e) {
        Ctx_.Messages.Error(e.what());
    }
}

void TFrmETC::ImportDataClick() {
    // The menu entry is disabled during a run, but this command is public and can also be called
    // directly.
    if (Wizard_.Running()) return;
    const auto file = AskFileName(Files_, *this, ListDialog(false), OpenFolder_, DataPath_);
    if (!file) return;
    // The size is checked before reading, so an oversized file is never loaded into memory. The
    // error_code overload reports a missing file through ec instead of throwing, and ec is tested
    // first because size means nothing after a failure. A file of exactly EtcListMaxBytes is still
    // accepted.
    std::error_code ec;
    const auto size = fs::file_size(*file, ec);
    if (ec || size > EtcListMaxBytes) {
        Ctx_.Messages.Error(ec ? "Cannot read " + file->string() + ": " + ec.message()
                               : file->string() + " is too large for an exposure list.");
        return;
    }
    std::string content;
    try {
        content = kv::ReadFileBytes(*file);
    } catch (const kv::IoError &e) {
        Ctx_.Messages.Error(e.what());
        return;
    }
    Wizard_.ImportList(content);
}

} // namespace lumeris
