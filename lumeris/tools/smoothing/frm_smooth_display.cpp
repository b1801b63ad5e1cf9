/*
 * Shows one smoothing session in its own window: the source and smoothed curves, the parameters of
 * the method, and a table of the steps taken. Buttons and menu commands go to the session; when it
 * reports a change, RefreshHistory rebuilds the table and draws the newest step. Table rows and
 * history entries share their index, which is how a command finds its step. The smoothing setting
 * is held by reference and can change elsewhere, so it is read again whenever the window is shown
 * or becomes active.
 */
#include "frm_smooth_display.h"

#include "chart.h"
#include "event_log.h"
#include "key_routes.h"
#include "kv_text_files.h"
#include "qt_seams.h"
#include "qt_text.h"
#include "seams.h"
#include "smooth_frame_stack.h"
#include "table_keys.h"
#include "accessible_widgets.h"
#include "ui_FrmSmoothDisplay.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>

#include <numeric>
#include <vector>

namespace lumeris {

namespace {

namespace fs = std::filesystem;

constexpr const char *ApplyQuestion =
    "This Action will REPLACE the source data with current data,\nAnd the action CAN NOT be "
    "undone, are you sure?";

QString FromStd(const std::string &Text) { return QString::fromStdString(Text); }

// The save dialog's folder, shared by every smoothing window of the run.
QString &SaveFolder() {
    // Empty until the first save dialog; handed out by reference so that SaveWithDialog can change
    // it for all windows.
    static QString folder;
    return folder;
}

// Data[i] at x = i.
void DrawSeries(Chart &Target, int Series, std::span<const double> Data) {
    std::vector<double> x(Data.size());
    std::iota(x.begin(), x.end(), 0.0);
    Target.SetSeriesData(Series, x, Data);
}

} // namespace

TFrmSmoothDisplay::TFrmSmoothDisplay(const AppContext &Ctx, TSmoothSetting &Setting, fs::path DataPath,
                                     ISmoothDataReceiver *Receiver, QWidget *Owner)
    : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), Ctx_(Ctx), Setting_(Setting),
      DataPath_(std::move(DataPath)), Session_(Setting, Receiver), Ui_(std::make_unique<Ui::TFrmSmoothDisplay>()) {
    Ui_->setupUi(this);
    // Closing deletes the window, so it must be created with new, and a pointer kept by its
    // creator is no longer valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    CloseByKeyboard(*this);
    SetAccessibleRole(*this, QAccessible::Window);
    Ui_->tbtnSmooth->setIcon(QIcon(QStringLiteral(":/smoothing/smooth.svg")));
    Ui_->tbtnUndoSmooth->setIcon(QIcon(QStringLiteral(":/smoothing/undo_smooth.svg")));

    Chart &chart = *Ui_->chartsmooth;
    chart.SetTitle({});
    chart.SetLegendVisible(true);
    SeriesOri_ = chart.AddSeries(QStringLiteral("Original Value"));
    SeriesSmooth_ = chart.AddSeries(QStringLiteral("Smoothed Value"));
    chart.SetSeriesColor(SeriesOri_, QColor(128, 128, 128));
    chart.SetSeriesColor(SeriesSmooth_, QColor(255, 0, 0));

    Frames_ = new TSmoothFrameStack(Setting_, *Ui_->gbSettings);

    QTableWidget &grid = *Ui_->gridHistory;
    LetKeysLeaveTable(grid);
    grid.setColumnWidth(0, 40);
    grid.setColumnWidth(1, 120);
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
    grid.horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);

    popMenuGridHistory = new QMenu(this);
    popMenuGridHistory->setObjectName(QStringLiteral("popMenuGridHistory"));
    // Adds a menu entry bound to a member function. The object name lets the action be found by
    // name, whatever its changing caption says.
    const auto item = [this](const char *Name, const char *Caption, void (TFrmSmoothDisplay::*Command)()) {
        QAction *action = popMenuGridHistory->addAction(QString::fromLatin1(Caption));
        action->setObjectName(QLatin1String(Name));
        connect(action, &QAction::triggered, this, Command);
        return action;
    };
    MenuRollBack = item("MenuRollBack", "RollBack To This History", &TFrmSmoothDisplay::MenuRollBackClick);
    popMenuGridHistory->addSeparator();
    MenuSaveAs = item("MenuSaveAs", "Save As...", &TFrmSmoothDisplay::MenuSaveAsClick);
    MenuSaveAll = item("MenuSaveAll", "Save All History Data As...", &TFrmSmoothDisplay::MenuSaveAllClick);
    popMenuGridHistory->addSeparator();
    MenuApply = item("MenuApply", "Apply To...", &TFrmSmoothDisplay::MenuApplyClick);
    Ui_->MenuBtn->setMenu(popMenuGridHistory);
    // The button and the right click open the same menu, and this signal comes before either
    // opening, so the captions fit the row then selected.
    connect(popMenuGridHistory, &QMenu::aboutToShow, this, &TFrmSmoothDisplay::PrepareHistoryMenu);

    const auto popUp = [this](QWidget *Over) {
        // The click position is relative to the widget. For a table, Qt gives it in viewport
        // coordinates, hence the viewport is passed below; mapping from the table itself would be
        // off by the headers.
        return [this, Over](const QPoint &At) { popMenuGridHistory->popup(Over->mapToGlobal(At)); };
    };
    connect(&grid, &QWidget::customContextMenuRequested, this, popUp(grid.viewport()));
    connect(grid.horizontalHeader(), &QWidget::customContextMenuRequested, this, popUp(grid.horizontalHeader()));
    connect(&grid, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) { GridHistoryDoubleClick(Row); });
    connect(Ui_->tbtnSmooth, &QToolButton::clicked, this, &TFrmSmoothDisplay::TBtnSmoothClick);
    connect(Ui_->tbtnUndoSmooth, &QToolButton::clicked, this, &TFrmSmoothDisplay::TBtnUndoSmoothClick);
    connect(Ui_->cmbSmoothType, &QComboBox::currentIndexChanged, this, &TFrmSmoothDisplay::CmbSmoothTypeChange);

    Session_.SetOnChanged([this] { RefreshHistory(); });
    // Sets the first state of the menu entries, before the session has reported any change.
    RefreshHistory();
    AddEvent("Create TFrmSmoothDisplay");
}

TFrmSmoothDisplay::~TFrmSmoothDisplay() { AddEvent("Destroy TFrmSmoothDisplay"); }

void TFrmSmoothDisplay::SetSource(const kv::T1DRealArray &Data, const QString &Title, int Kind) {
    Session_.SetSource(Data, Title.toStdString(), Kind);
    setWindowTitle(FromStd(Session_.Caption()));
    if (Session_.HasSource()) {
        // Clears the smoothed curve too, as it belongs to the earlier data. Without a source the
        // chart is left alone.
        Ui_->chartsmooth->ClearAllSeries();
        DrawSeries(*Ui_->chartsmooth, SeriesOri_, Session_.Source());
    }
}

// The history index of the current row, or -1 when no row is current or the row has no entry.
int TFrmSmoothDisplay::SelectedEntry() const {
    const int row = Ui_->gridHistory->currentRow();
    return row >= 0 && row < Session_.Count() ? row : -1;
}

// ---- Showing ---------------------------------------------------------------

void TFrmSmoothDisplay::showEvent(QShowEvent *Event) {
    if (!Centred_ && parentWidget()) {
        const QWidget &owner = *parentWidget()->window();
        // Centres the window over its owner, the first time only, so a place the user chose later
        // is kept. For an owner at (100, 100) of 800 x 600 and a window of 400 x 300, the centres
        // (499, 399) and (199, 149) give (300, 250).
        move(owner.geometry().center() - rect().center());
        Centred_ = true;
    }
    const int method = Setting_.Method < Ui_->cmbSmoothType->count() ? Setting_.Method : 0;
    // The combo box sends no signal when its index stays the same, so the frame is then shown
    // directly. Otherwise the change runs through CmbSmoothTypeChange, which also stores the
    // method in the setting.
    if (Ui_->cmbSmoothType->currentIndex() == method)
        Frames_->ShowFrame(method);
    else
        Ui_->cmbSmoothType->setCurrentIndex(method); // shows the frame
    QWidget::showEvent(Event);
}

// Another window (or the settings dialog) may have changed the setting.
void TFrmSmoothDisplay::changeEvent(QEvent *Event) {
    // The event comes on losing activation as well; isActiveWindow picks the gain.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() &&
        Setting_.Method < Ui_->cmbSmoothType->count()) {
        // With the same method only its parameters can differ, so reloading the frames is enough.
        if (Ui_->cmbSmoothType->currentIndex() == Setting_.Method)
            Frames_->Reload();
        else
            Ui_->cmbSmoothType->setCurrentIndex(Setting_.Method);
    }
    QWidget::changeEvent(Event);
}

// The combo box is the global setting's method at once.
void TFrmSmoothDisplay::CmbSmoothTypeChange(int Method) {
    // A combo box without a selection reports -1, which the cast below would turn into 255.
    if (Method < 0) return;
    Setting_.Method = static_cast<std::uint8_t>(Method);
    Frames_->ShowFrame(Method);
}

// ---- History ---------------------------------------------------------------

void TFrmSmoothDisplay::RefreshHistory() {
    QTableWidget &grid = *Ui_->gridHistory;
    const auto &history = Session_.History();
    // Deletes the old items; the new ones pass to the table, which owns them from setItem on.
    grid.clearContents();
    grid.setRowCount(Session_.Count());
    for (int n = 0; n < Session_.Count(); ++n) {
        const TSmoothData &step = history[static_cast<std::size_t>(n)];
        const QString balloon = FromStd(SmoothLongText(step));
        auto *number = new QTableWidgetItem(QString::number(n));
        auto *text = new QTableWidgetItem(FromStd(SmoothShortText(step)));
        number->setToolTip(balloon);
        text->setToolTip(balloon);
        grid.setItem(n, 0, number);
        grid.setItem(n, 1, text);
    }
    // After any change the newest step is drawn, even if an older one was on show; with no steps
    // left the smoothed curve goes.
    const bool any = Session_.Count() > 0;
    if (any)
        DrawSmoothed(Session_.Count() - 1);
    else
        Ui_->chartsmooth->ClearSeries(SeriesSmooth_);
    for (QAction *item : {MenuRollBack, MenuApply, MenuSaveAs, MenuSaveAll}) item->setEnabled(any);
}

// Names the row a command would act on: with row 2 selected, the save entry reads "Save Smooth
// Data (2) As...".
void TFrmSmoothDisplay::PrepareHistoryMenu() {
    const int n = SelectedEntry();
    const bool valid = n >= 0;
    const QString number = QString::number(n);
    MenuSaveAs->setText(valid ? QStringLiteral("Save Smooth Data (%1) As...").arg(number)
                              : QStringLiteral("Save As..."));
    MenuRollBack->setText(valid ? QStringLiteral("Roll back to Smooth History at Index: %1").arg(number)
                                : QStringLiteral("Roll Back To..."));
    MenuApply->setText(valid ? QStringLiteral("Apply Smooth Data (%1) To Source Data").arg(number)
                             : QStringLiteral("Apply Smooth"));
    // "Save All" is not in this list, as it needs a history but no selected row; RefreshHistory
    // switches it.
    for (QAction *item : {MenuSaveAs, MenuRollBack, MenuApply}) item->setEnabled(valid);
}

// Only redraws the chosen step; the history stays as it is, and the next refresh goes back to the
// newest one.
void TFrmSmoothDisplay::GridHistoryDoubleClick(int Row) {
    if (Row >= 0 && Row < Session_.Count()) DrawSmoothed(Row);
}

// Entry is not checked here and must be a valid index. The double click tests its row, and
// RefreshHistory passes the last entry of a history that isn't empty.
void TFrmSmoothDisplay::DrawSmoothed(int Entry) {
    DrawSeries(*Ui_->chartsmooth, SeriesSmooth_, Session_.History()[static_cast<std::size_t>(Entry)].Data);
}

// ---- Commands --------------------------------------------------------------

void TFrmSmoothDisplay::TBtnSmoothClick() { Session_.Smooth(); }

void TFrmSmoothDisplay::TBtnUndoSmoothClick() { Session_.Undo(); }

void TFrmSmoothDisplay::MenuRollBackClick() {
    const int n = SelectedEntry();
    if (n >= 0) Session_.RollBack(n);
}

void TFrmSmoothDisplay::MenuApplyClick() {
    QMessageBox question(QMessageBox::Warning, QApplication::applicationName(), QString::fromLatin1(ApplyQuestion),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("ApplyQuestion"));
    // Anything but Yes, closing the box included, leaves the source data alone.
    if (Ctx_.Dialogs.Exec(question) != QMessageBox::Yes) return;
    // The selection may be -1 here; the session gets it as it is and answers with a text, shown
    // unless empty.
    const std::string message = Session_.Apply(SelectedEntry());
    if (!message.empty()) Ctx_.Messages.Information(message);
}

void TFrmSmoothDisplay::MenuSaveAsClick() {
    const int n = SelectedEntry();
    if (n < 0) return;
    SaveWithDialog([this, n](const fs::path &File) { Session_.SaveEntry(File, n); });
}

void TFrmSmoothDisplay::MenuSaveAllClick() {
    SaveWithDialog([this](const fs::path &File) { Session_.SaveAll(File); });
}

// Asks for a file name and calls Write with it once the user has agreed to any replacement. A
// kv::IoError from Write becomes a message; other exceptions go on to the caller.
void TFrmSmoothDisplay::SaveWithDialog(const std::function<void(const fs::path &)> &Write) {
    const FocusReturn keyboard;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("DialogSaveData"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("CSV File (*.csv *.CSV)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    QString &folder = SaveFolder();
    // On the first save, or when the remembered folder has since been removed, the dialog starts
    // in the data folder.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QString::fromStdString(DataPath_.string());
    dialog.setDirectory(folder);
    // The file written always ends in .csv, so the question about replacing
    // one is asked here, about that name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (Ctx_.Dialogs.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const fs::path file = CsvFileName(dialog.selectedFiles().front().toStdString());
    if (fs::exists(file)) {
        QString text = FromView(ReplaceQuestion(file));
        // The question's line breaks may be carriage returns, which are turned into the line feeds
        // a message box breaks at.
        text.replace(u'\r', u'\n');
        QMessageBox question(QMessageBox::Warning, QApplication::applicationName(), text,
                             QMessageBox::Yes | QMessageBox::No, this);
        question.setObjectName(QStringLiteral("ReplaceQuestion"));
        if (Ctx_.Dialogs.Exec(question) != QMessageBox::Yes) return;
    }
    try {
        Write(file);
    } catch (const kv::IoError &e) {
        Ctx_.Messages.Error(e.what());
        return;
    }
    // Reached only after a successful write, so a cancelled or failed save doesn't move the next
    // dialog to the folder chosen in it.
    folder = QString::fromStdString(file.parent_path().string());
}

} // namespace lumeris
