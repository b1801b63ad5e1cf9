/*
 * Shows the exposure linearity test in a window of its own and passes the user's actions to Test_,
 * which holds the list, the points and the state of the run. Test_ answers through TestChanged,
 * which redraws the table, the chart and the button from it, and through SelectRow. Measurements
 * come in from outside through ProcessMeasurement. Showing the window opens the test and closing
 * it ends the test.
 */
#include "frm_et_linear_test.h"

#include "chart.h"
#include "kv_text_files.h"
#include "tool_forms.h"
#include "table_keys.h"
#include "accessible_widgets.h"
#include "ui_FrmETLinearTest.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>

#include <stdexcept>

namespace lumeris {

namespace {

namespace fs = std::filesystem;

QString FromStd(const std::string &Text) { return QString::fromStdString(Text); }

// The save dialog: bitmaps (filter 1), then text (2).
FileDialogRequest SaveDialog(int Filter) {
    // The preselected filter also decides the default extension: 1 gives bmp, 2 gives txt.
    return {true,   {QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("Text File(*.txt)")},
            Filter, Filter == 1 ? QStringLiteral("bmp") : QStringLiteral("txt"),
            {},     {}};
}

} // namespace

template <class F> void TFrmETLinearTest::Guarded(F &&Command) { RunGuarded(Ctx_.Messages, std::forward<F>(Command)); }

// Qt::Window keeps this a separate window even when it has a parent; without the flag a QWidget
// would be placed inside its parent.
TFrmETLinearTest::TFrmETLinearTest(const AppContext &Ctx, TSpectrometer *Spectrometer, IMeasureGrab &Grab,
                                   IFileDialogs &Files, fs::path DataPath, QWidget *Parent)
    : QWidget(Parent, Qt::Window), Ctx_(Ctx), Files_(Files), DataPath_(std::move(DataPath)),
      Ui_(std::make_unique<Ui::TFrmETLinearTest>()), Test_(Spectrometer, Grab, TimerRequest, Ctx.Messages, *this) {
    Ui_->setupUi(this);
    SetAccessibleRole(*this, QAccessible::Window);

    Chart &chart = *Ui_->ChartETLinear;
    chart.SetTitle(QStringLiteral("Exposure Time Linear Test"));
    chart.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("e.t"));
    chart.SetAxisTitle(ChartAxis::Left, QStringLiteral("data"));
    SeriesETLinear_ = chart.AddSeries(QStringLiteral("SeriesETLinear"));
    chart.SetLegendVisible(false);

    QTableWidget &grid = *Ui_->StrGridETLinearTest;
    SetupExposureGrid(grid, 110);
    connect(&grid, &QTableWidget::cellChanged, this, &TFrmETLinearTest::GridChanged);

    // The window is the parent of both menus and deletes them with itself.
    const auto menu = [this](const char *Name) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(Name));
        return m;
    };
    const auto item = [this](QMenu *Menu, const char *Name, const char *Caption, void (TFrmETLinearTest::*Command)()) {
        QAction *action = Menu->addAction(QString::fromLatin1(Caption));
        action->setObjectName(QLatin1String(Name));
        connect(action, &QAction::triggered, this, [this, Command] { Guarded([&] { (this->*Command)(); }); });
    };
    PopMenuGrid = menu("PopMenuGrid");
    item(PopMenuGrid, "SetETMinMax", "Set E.T. with MinET and MaxET ", &TFrmETLinearTest::SetETMinMaxClick);
    item(PopMenuGrid, "SetETMax", "Set E.T. with maxET", &TFrmETLinearTest::SetETMaxClick);
    PopMenuGrid->addSeparator();
    item(PopMenuGrid, "Clear1", "Clear ", &TFrmETLinearTest::Clear1Click);
    PopMenuChart = menu("PopMenuChart");
    item(PopMenuChart, "ExporttoBMP1", "Export to BMP", &TFrmETLinearTest::ExporttoBMP1Click);
    PopMenuChart->addSeparator();
    item(PopMenuChart, "SavetoTextFile1", "Save to Text File", &TFrmETLinearTest::SavetoTextFile1Click);
    // The table reports the click relative to its viewport and the chart relative to itself, so
    // each position is mapped to the screen through a different widget.
    connect(&grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopMenuGrid->popup(Ui_->StrGridETLinearTest->viewport()->mapToGlobal(At)); });
    connect(&chart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { PopMenuChart->popup(Ui_->ChartETLinear->mapToGlobal(At)); });
    connect(Ui_->btnStart, &QPushButton::clicked, this, [this] { Guarded([&] { btnStartClick(); }); });
    NameTableCorners(*this);
    LetKeysLeaveTables(*this);
    // The first fill comes last because it needs the chart series and the grid set up above.
    // cellChanged is already connected by now, and only Filling_ keeps these writes from being
    // taken as edits.
    TestChanged();
}

TFrmETLinearTest::~TFrmETLinearTest() = default;

void TFrmETLinearTest::showEvent(QShowEvent *Event) {
    QWidget::showEvent(Event);
    // A window brought back from the task bar is not shown anew.
    if (Event->spontaneous()) return;
    Guarded([&] { Test_.Show(); });
}

// A closed window measures nothing more.
void TFrmETLinearTest::closeEvent(QCloseEvent *Event) {
    Guarded([&] { Test_.Close(); });
    QWidget::closeEvent(Event);
}

// Called from outside the window and not by one of its own signals, so the guard is applied here.
void TFrmETLinearTest::ProcessMeasurement() {
    Guarded([&] { Test_.ProcessMeasurement(); });
}

// ---- What the test shows ---------------------------------------------------------

void TFrmETLinearTest::TestChanged() {
    // Set while the cells are written, so that GridChanged ignores them. It can be cleared before
    // the chart and the caption are updated, since these raise no cellChanged.
    Filling_ = true;
    QTableWidget &grid = *Ui_->StrGridETLinearTest;
    grid.setRowCount(TLinearityTest::RowCount);
    for (int r = 1; r <= TLinearityTest::RowCount; ++r) {
        SetCellText(grid, r - 1, 0, QString::number(r));
        SetCellText(grid, r - 1, 1, FromStd(Test_.Row(r).Output));
        // The exposure column stays editable during a run as well.
        SetCellText(grid, r - 1, 2, FromStd(Test_.Row(r).Exposure), true);
    }
    Filling_ = false;
    DrawPoints(*Ui_->ChartETLinear, SeriesETLinear_, Test_.Points());
    Ui_->btnStart->setText(FromStd(std::string(Test_.Caption())));
    // The current row counts from 1 and is followed only during a run, so it has to be at least 1
    // while Running is true.
    if (Test_.Running()) grid.scrollToItem(grid.item(Test_.CurrentRow() - 1, 0));
}

void TFrmETLinearTest::SelectRow(int Row) {
    Ui_->StrGridETLinearTest->setCurrentCell(Row - 1, 2);
    Ui_->StrGridETLinearTest->setFocus();
}

// ---- Commands ------------------------------------------------------------------

void TFrmETLinearTest::GridChanged(int Row, int Column) {
    // Lets through only what the user typed into the exposure column. An edit in table row 0 goes
    // to the test's row 1.
    if (Filling_ || Column != 2) return;
    Test_.SetExposureText(Row + 1, Ui_->StrGridETLinearTest->item(Row, Column)->text().toStdString());
}

void TFrmETLinearTest::btnStartClick() { Test_.StartClick(Ui_->edtStartPixel->value(), Ui_->edtEndPixel->value()); }

void TFrmETLinearTest::SetETMinMaxClick() { Test_.SetETMinMax(); }
void TFrmETLinearTest::SetETMaxClick() { Test_.SetETMax(); }
void TFrmETLinearTest::Clear1Click() { Test_.Clear(); }

void TFrmETLinearTest::ExporttoBMP1Click() {
    // Both exports share SaveFolder_, so the folder chosen for a bitmap is also where the next
    // text export starts.
    const auto file = AskFileName(Files_, *this, SaveDialog(1), SaveFolder_, DataPath_);
    if (!file) return;
    Ui_->ChartETLinear->SaveBmp(QString::fromStdString(file->string()));
}

void TFrmETLinearTest::SavetoTextFile1Click() {
    const auto file = AskFileName(Files_, *this, SaveDialog(2), SaveFolder_, DataPath_);
    if (!file) return;
    // A failed write is not caught here; the exception goes up to the Guarded call around the menu
    // action.
    kv::WriteFileAtomically(*file, Test_.TableText());
}

} // namespace lumeris
