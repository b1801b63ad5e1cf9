/*
 * Shows one spectrum file in a window with a chart, a value grid and a colour tab.
 * LoadSpectrumDataFile fills File_ and derives Colour_ from it; the tabs then draw from these two.
 * View_, XUnit_ and CIEView_ hold what is selected, and the handlers change one of them and redraw
 * through ShowView or ShowCIEInfo. Message, file and report services and the remembered folders
 * come from the TDataViewers that made the window, which must therefore outlive it. The file has
 * to be loaded before the handlers have data to work on.
 */
#include "frm_view_data.h"

#include "chart.h"
#include "chromaticity_chart.h"
#include "data_viewers.h"
#include "event_log.h"
#include "key_routes.h"
#include "report_runner.h"
#include "spectrum_file.h"
#include "tool_forms.h"
#include "viewer_colour.h"

#include "kv_dataops.h"
#include "kv_rounding.h"
#include "kv_text_files.h"
#include "table_keys.h"
#include "accessible_widgets.h"
#include "ui_FrmViewData.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>

#include <exception>

namespace lumeris {

namespace {

// The program's pictures where they are linked in; captions alone otherwise.
void SetIcon(QToolButton &Button, const char *Resource) {
    const QString name = QString::fromLatin1(Resource);
    if (!QFile::exists(name)) return;
    Button.setIcon(QIcon(name));
    Button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// A button's id is the number at the end of its object name: "GroupViewItem2" gets id 2. The
// handlers use the id directly as the view number, so the form must hold a button for every number
// from 0 to Count - 1. Box owns the group.
QButtonGroup *RadioGroup(QWidget &Box, const QString &Prefix, int Count) {
    auto *group = new QButtonGroup(&Box);
    for (int i = 0; i < Count; ++i) group->addButton(Box.findChild<QRadioButton *>(Prefix + QString::number(i)), i);
    return group;
}

} // namespace

// Wraps the user's actions. LoadSpectrumDataFile is not wrapped: its exceptions have to reach
// OpenDataFile, which deletes the viewer and reports the reason.
template <class F> void TFrmViewData::Guarded(F &&Handler) {
    try {
        Handler();
    } catch (const std::exception &e) {
        Viewers_.Context().Messages.Error(e.what());
    }
}

// Qt::Window makes this a window of its own even with an owner; the owner still deletes it when it
// goes first.
TFrmViewData::TFrmViewData(TDataViewers &Viewers, QWidget *Owner)
    : QWidget(Owner, Qt::Window), Viewers_(Viewers), Ui_(std::make_unique<Ui::TFrmViewData>()) {
    AddEvent("Create TFrmViewdata");
    Ui_->setupUi(this);
    // Closing deletes the object, so a viewer must be created with new, and pointers kept to it
    // elsewhere must notice its end, as the QPointer list in TDataViewers does.
    setAttribute(Qt::WA_DeleteOnClose);
    CloseByKeyboard(*this);
    SetAccessibleRole(*this, QAccessible::Window);
    UseAccessibleComboBoxes();
    UseSharedKeyRoutes();
    setAcceptDrops(true);
    SetUpChart();
    SetUpGrid();
    SetUpCIE();
    LetKeysLeaveTables(*this);
}

TFrmViewData::~TFrmViewData() { AddEvent("Destroy TFrmViewData"); }

// ---- Set-up -----------------------------------------------------------------------

void TFrmViewData::SetUpChart() {
    Chart &chart = *Ui_->Chart1;
    // Adds the three series that ShowView later addresses as 0 to 2. The titles are those of view
    // 1, the view a freshly loaded file starts with.
    for (int s = 0; s < 3; ++s) chart.AddSeries(QString::fromLatin1(ViewerView(1).SeriesTitles[s]));
    chart.SetTitle(QString::fromLatin1(ViewerView(1).ChartTitle));
    chart.SetLegendVisible(true);
    chart.SetAxisTitle(ChartAxis::Bottom, XAxisTitle(XUnitPixel));
    chart.SetAxisTitle(ChartAxis::Left, QStringLiteral("Rel."));
    // Matches the cursor menu below, where the first series is the one ticked.
    chart.SetCursorSeries(0);

    GroupView_ = RadioGroup(*Ui_->GroupView, QStringLiteral("GroupViewItem"), ViewerViewCount);
    // Radio buttons and check boxes act on their state, however it changes:
    // a click, the keyboard or an assistive tool.
    connect(GroupView_, &QButtonGroup::idToggled, this, [this](int Item, bool On) {
        if (On) Guarded([&] { OnGroupViewClick(Item); });
    });
    connect(Ui_->TBXUnit, &QToolButton::clicked, this, [this] { Guarded([&] { OnTBXUnitClick(); }); });
    connect(Ui_->CheckCursor, &QCheckBox::toggled, this, [this](bool On) { OnCheckCursorClick(On); });
    connect(Ui_->TBtnViewDataPrint, &QToolButton::clicked, this,
            [this] { Guarded([&] { OnTBtnViewDataPrintClick(); }); });
    connect(Ui_->TBtnViewComment, &QToolButton::clicked, this, [this] { Guarded([&] { OnTBtnViewCommentClick(); }); });
    connect(&chart, &Chart::cursorChanged, this, [this](double X, double Y, QPoint) { OnChartCursorChange(X, Y); });
    connect(&chart, &Chart::doubleClicked, this, [this](QPoint At) { Guarded([&] { OnChart1DblClick(At); }); });

    // The cursor's series and switches.
    CursorMenu_ = new QMenu(Ui_->TBCursor);
    // An action group is exclusive by default, so ticking one series clears the others.
    auto *series = new QActionGroup(CursorMenu_);
    for (int s = 0; s < 3; ++s) {
        QAction *item = CursorMenu_->addAction(QStringLiteral("On Series%1").arg(s + 1));
        item->setObjectName(QStringLiteral("CursorOnSeries%1").arg(s + 1));
        item->setCheckable(true);
        item->setChecked(s == 0);
        series->addAction(item);
        // Uses triggered, which setChecked does not emit, so the tick set above does not run the
        // handler. The number is captured by value because the loop variable is gone when the user
        // clicks.
        connect(item, &QAction::triggered, this, [this, s] { OnCursorSeriesClick(s); });
    }
    CursorMenu_->addSeparator();
    QAction *follow = CursorMenu_->addAction(QStringLiteral("Follow Mouse"));
    follow->setObjectName(QStringLiteral("CursorFollowMouse"));
    QAction *snap = CursorMenu_->addAction(QStringLiteral("Snap To Point"));
    snap->setObjectName(QStringLiteral("CursorSnapToPoint"));
    // The ticks are set before the connections below exist, so these first values are not sent to
    // the chart.
    for (QAction *item : {follow, snap}) {
        item->setCheckable(true);
        item->setChecked(true);
    }
    connect(follow, &QAction::toggled, &chart, &Chart::SetCursorFollowMouse);
    connect(snap, &QAction::toggled, &chart, &Chart::SetCursorSnap);
    Ui_->TBCursor->setMenu(CursorMenu_);
    Ui_->TBCursor->setPopupMode(QToolButton::InstantPopup);
    // Puts cursor, annotation, check box and menu button into the same off state.
    OnCheckCursorClick(false);

    SetIcon(*Ui_->TBtnViewComment, ":/icons/comment.svg");
    SetIcon(*Ui_->TBtnViewDataPrint, ":/icons/print.svg");
}

void TFrmViewData::SetUpGrid() {
    // The model has no file yet; LoadSpectrumDataFile hands it one.
    GridModel_ = new TSpectrumGridModel(this);
    Ui_->MainGrid->setModel(GridModel_);
    Ui_->MainGrid->verticalHeader()->hide();
    Ui_->MainGrid->horizontalHeader()->setDefaultSectionSize(90);
    auto *copy = new QAction(QStringLiteral("Copy"), Ui_->MainGrid);
    copy->setObjectName(QStringLiteral("MainGridCopy"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works while the grid itself has the focus, so Copy in other widgets keeps its
    // own meaning.
    copy->setShortcutContext(Qt::WidgetShortcut);
    Ui_->MainGrid->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { Guarded([&] { OnMainGridCopy(); }); });
}

void TFrmViewData::SetUpCIE() {
    // The series numbers are kept because ShowCIEInfo clears and refills these series at each
    // change of view.
    Series1931_ = SetupChromaticityChart(*Ui_->Chart1931, 0, 0.8, 1, QStringLiteral("Series1931"));
    Series1976_ = SetupChromaticityChart(*Ui_->Chart1976, 2, 0.8, 1, QStringLiteral("Series1976"));
    Ui_->Chart1931->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("x"));
    Ui_->Chart1931->SetAxisTitle(ChartAxis::Left, QStringLiteral("y"));
    Ui_->Chart1976->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("u'"));
    Ui_->Chart1976->SetAxisTitle(ChartAxis::Left, QStringLiteral("v'"));
    Chart &spectrum = *Ui_->ChartSpectrum;
    SeriesSpectrum_ = spectrum.AddSeries(QStringLiteral("SeriesSpectrum"));
    spectrum.SetAxisTitle(ChartAxis::Bottom, XAxisTitle(XUnitWavelength));
    // Points are 1 nm apart, so the last lies at first + size - 1: a grid of 5 points from 400
    // would end at 404, not 405.
    spectrum.SetAxisFixed(ChartAxis::Bottom, kv::ColorGridFirstWavelength,
                          kv::ColorGridFirstWavelength + kv::ColorGridSize - 1);

    // The ids 0 to 2 are the values CIEView_ takes from a click.
    CIEOptions_ = RadioGroup(*Ui_->RadioCIEFrameOption, QStringLiteral("RadioCIEFrameOptionItem"), 3);
    connect(CIEOptions_, &QButtonGroup::idToggled, this, [this](int Item, bool On) {
        if (On) Guarded([&] { OnRadioCIEFrameOptionClick(Item); });
    });
    connect(Ui_->TBViewDataSaveSpectrumData, &QToolButton::clicked, this,
            [this] { Guarded([&] { OnTBViewDataSaveSpectrumDataClick(); }); });
    connect(Ui_->TBViewDataPrintCIE, &QToolButton::clicked, this,
            [this] { Guarded([&] { OnTBViewDataPrintCIEClick(); }); });
    SetIcon(*Ui_->TBViewDataPrintCIE, ":/icons/print.svg");
    SetIcon(*Ui_->TBViewDataSaveSpectrumData, ":/icons/save_csv.svg");
}

// ---- Loading ----------------------------------------------------------------------

void TFrmViewData::LoadSpectrumDataFile(const QString &FileName) {
    // Reads into a local first, so a read that throws leaves the members untouched.
    TSpectrumFileReadResult read = ReadSpectrumFile(FileName.toStdString());
    for (const std::string &notice : read.Notices) AddEvent("Viewer : " + FileName.toStdString() + ": " + notice);
    File_ = std::move(read.Content);
    // Computed from File_, so it must come after the move above and be repeated whenever File_ is
    // replaced.
    Colour_ = ComputeViewerColour(File_);
    ShowCaptions(FileName);

    View_ = 1;
    XUnit_ = XUnitPixel;
    // If this button was not checked yet, checking it already draws through OnGroupViewClick; if
    // it was, no signal comes. The explicit ShowView covers the second case. View_ and XUnit_ are
    // set beforehand, so both ways draw the same picture.
    GroupView_->button(View_)->setChecked(true);
    ShowView();
    // The model gets the address of the member, not a copy, so it reads whatever File_ holds.
    GridModel_->SetFile(&File_);

    // The tab, the colour report and the export all show the view kind the
    // viewer holds, from the start.
    CIEView_ = cvDarkSubtracted;
    // As with the view group, checking a button that is already on emits nothing, so ShowCIEInfo
    // is called explicitly.
    CIEOptions_->button(CIEView_)->setChecked(true);
    ShowCIEInfo();
}

void TFrmViewData::ShowCaptions(const QString &FileName) {
    Ui_->LabelFileName->setText(FileName);
    // Gives module number, "_", serial number, " @" and save time. The comment window takes this
    // label's text as its caption.
    Ui_->LabelModule->setText(
        QString::fromStdString(File_.ModuleNo + "_" + File_.SerialNo + " @" + File_.SaveTimeText));
    Ui_->lblExpTime->setText(QString::number(File_.Exposure));
    Ui_->lblAvgNum->setText(QString::number(File_.AverageCount));
    // Files without status lines have nothing to show for averaging, dark and ETC status, so
    // captions and values disappear together. The casts give the list one common element type,
    // which the loop over a braced list needs.
    const bool status = File_.HasStatusLines();
    for (QWidget *w : {static_cast<QWidget *>(Ui_->lblAvgNumDescpt), static_cast<QWidget *>(Ui_->lblAvgNum),
                       static_cast<QWidget *>(Ui_->LabelDrkStatusDscpt), static_cast<QWidget *>(Ui_->lblDrkStatus),
                       static_cast<QWidget *>(Ui_->LabelETCStatusDscpt), static_cast<QWidget *>(Ui_->lblETCStatus)})
        w->setVisible(status);
    Ui_->lblDrkStatus->setText(File_.AutoDark ? QStringLiteral("ON") : QStringLiteral("OFF"));
    Ui_->lblETCStatus->setText(File_.ETCStatus ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// ---- Chart tab --------------------------------------------------------------------

void TFrmViewData::ShowView() {
    Chart &chart = *Ui_->Chart1;
    const TViewerView &view = ViewerView(View_);
    chart.SetTitle(QString::fromLatin1(view.ChartTitle));
    chart.SetAxisTitle(ChartAxis::Left, ViewLeftAxisTitle(File_, View_));
    chart.SetAxisTitle(ChartAxis::Bottom, XAxisTitle(XUnit_));
    for (int s = 0; s < 3; ++s) {
        // A series the view does not use is cleared as well as switched off, so no curve of the
        // previous view stays in the chart. Titles are set for all three either way.
        const bool shown = ViewShowsSeries(File_, View_, s);
        chart.SetSeriesTitle(s, QString::fromLatin1(view.SeriesTitles[static_cast<std::size_t>(s)]));
        if (shown)
            chart.SetSeriesData(s, XValues(File_, XUnit_), ViewData(File_, View_, s));
        else
            chart.ClearSeries(s);
        chart.SetSeriesActive(s, shown);
    }
    // Drawn once, after the titles and all the series have been brought up to date.
    chart.Replot();
}

void TFrmViewData::OnGroupViewClick(int Item) {
    View_ = Item;
    ShowView();
}

void TFrmViewData::OnTBXUnitClick() {
    // Two units, so each click swaps them; ShowView then fetches the X values anew in the chosen
    // unit, and the file's data stay as they are.
    XUnit_ = XUnit_ == XUnitPixel ? XUnitWavelength : XUnitPixel;
    ShowView();
}

void TFrmViewData::OnCheckCursorClick(bool Checked) {
    // Brings the box in line when the call comes from the set-up code. When it comes from the box
    // itself the state is already equal, setChecked emits nothing, and there is no loop.
    Ui_->CheckCursor->setChecked(Checked);
    Ui_->Chart1->SetCursorActive(Checked);
    Ui_->Chart1->SetAnnotationActive(Checked);
    Ui_->TBCursor->setEnabled(Checked);
}

void TFrmViewData::OnCursorSeriesClick(int Series) {
    Ui_->Chart1->SetCursorSeries(Series);
    // Series count from 0 inside and from 1 on screen: series 2 shows ":3", in line with "On
    // Series3" in the menu.
    Ui_->TBCursor->setText(QStringLiteral(":%1").arg(Series + 1));
}

void TFrmViewData::OnChartCursorChange(double X, double Y) {
    Chart &chart = *Ui_->Chart1;
    // The text is set before the annotation's size is asked for below, so the placement is worked
    // out for the new text.
    chart.SetAnnotationText(CursorAnnotationText(X, Y, XUnit_));
    // The annotation is painted only: a screen reader gets the reading from the chart.
    chart.SetCursorReadout(CursorReadoutText(File_, View_, X, Y, XUnit_));
    // The reading is in axis units and is turned into whole widget pixels, the measure in which
    // the annotation is placed within the chart's rectangle.
    const QPoint at(qRound(chart.XToPixel(X)), qRound(chart.YToPixel(Y)));
    chart.SetAnnotationTopLeft(AnnotationTopLeft(at, chart.AnnotationSize(), chart.rect()));
}

void TFrmViewData::OnChart1DblClick(QPoint At) {
    // The click goes from a widget pixel to an X value in the unit shown, and from there to a
    // detector pixel to start from, so XUnit_ must be the unit the chart was last drawn in.
    // Without a start pixel the label keeps its text.
    const auto start = PeakStartPixel(File_, Ui_->Chart1->PixelToX(At.x()), XUnit_);
    if (!start) return;
    // Searches the view's first series, whichever series the cursor is on. The limit is the last
    // index: 2047 for 2048 pixels.
    const double centre = kv::FindPeakCenter(*start, ViewData(File_, View_, 0), File_.PixelCount - 1);
    Ui_->lbltst->setText("Max:" + QString::number(kv::Round(centre)));
}

void TFrmViewData::OnTBtnViewDataPrintClick() {
    const ViewerContext &ctx = Viewers_.Context();
    // The text comes from the file, the picture from Chart1, which holds the view and unit last
    // drawn.
    RunReport({ctx.Dialogs, ctx.Messages, ctx.Files, Viewers_.PdfFolder(), ctx.DataPath}, this,
              ViewerGraphReportContent(File_), GraphReportPictures(*Ui_->Chart1));
}

void TFrmViewData::OnTBtnViewCommentClick() {
    // A file without comments opens no window.
    if (!File_.Comments) return;
    Viewers_.Context().ShowComments(this, Ui_->LabelModule->text(), *File_.Comments);
}

// ---- Grid tab ---------------------------------------------------------------------

void TFrmViewData::OnMainGridCopy() {
    // The two lists run in parallel: entry k of both names one selected cell. Cells (2,0) and
    // (2,1) give rows 2, 2 and columns 0, 1. The selection comes in no promised order.
    std::vector<int> rows, columns;
    for (const QModelIndex &i : Ui_->MainGrid->selectionModel()->selectedIndexes()) {
        rows.push_back(i.row());
        columns.push_back(i.column());
    }
    // Without a selection the clipboard keeps what it had.
    if (rows.empty()) return;
    QGuiApplication::clipboard()->setText(GridModel_->CopyText(rows, columns));
}

// ---- CIE tab ----------------------------------------------------------------------

void TFrmViewData::ShowCIEInfo() {
    const kv::TColorGrid &spectrum = ViewSpectrum(Colour_, CIEView_);
    std::vector<double> nm(spectrum.size());
    // The grid stores no wavelengths, so they are rebuilt from the index: entry 3 lies 3 nm above
    // the first.
    for (std::size_t k = 0; k < nm.size(); ++k) nm[k] = kv::ColorGridFirstWavelength + static_cast<double>(k);
    Ui_->ChartSpectrum->SetSeriesData(SeriesSpectrum_, nm, spectrum);
    const TViewChromaticity c = ViewChromaticity(Colour_, CIEView_);
    // AppendPoint adds to what is there, so each diagram is cleared first and shows the one point
    // of the current view.
    Ui_->Chart1931->ClearSeries(Series1931_);
    Ui_->Chart1931->AppendPoint(Series1931_, c.X, c.Y);
    Ui_->Chart1976->ClearSeries(Series1976_);
    Ui_->Chart1976->AppendPoint(Series1976_, c.U, c.V);
    Ui_->MemoCIEInfo->setPlainText(
        CIEInfoLines(Colour_, CIEView_, File_.IrradianceUnit, FileOffsetNote(File_)).join(u'\n'));
}

void TFrmViewData::OnRadioCIEFrameOptionClick(int Item) {
    CIEView_ = Item;
    ShowCIEInfo();
}

void TFrmViewData::OnTBViewDataSaveSpectrumDataClick() {
    FileDialogRequest request;
    for (const std::string &filter : DialogFilters("CSV File(*.csv)|*.csv"))
        request.Filters << QString::fromStdString(filter);
    request.DefaultSuffix = QStringLiteral("csv");
    const ViewerContext &ctx = Viewers_.Context();
    // CsvFolder belongs to the TDataViewers, so a folder chosen here is also where the next export
    // from another viewer starts.
    const auto file = AskFileName(ctx.Files, *this, request, Viewers_.CsvFolder(), ctx.DataPath);
    if (!file) return;
    // The view the radio group shows, which is the one the viewer holds.
    kv::WriteFileAtomically(*file, SpectrumCsvText(ViewSpectrum(Colour_, CIEOptions_->checkedId())));
}

void TFrmViewData::OnTBViewDataPrintCIEClick() {
    const ViewerContext &ctx = Viewers_.Context();
    // CIEView_ picks the report's values and also what ShowCIEInfo last drew, so text and pictures
    // describe the same view.
    RunReport({ctx.Dialogs, ctx.Messages, ctx.Files, Viewers_.PdfFolder(), ctx.DataPath}, this,
              ViewerColourReportContent(File_, Colour_, CIEView_),
              ColourReportPictures(*Ui_->Chart1931, *Ui_->Chart1976, *Ui_->ChartSpectrum));
}

// ---- Window -----------------------------------------------------------------------

// Centred on its owner, or on the screen without one.
void TFrmViewData::showEvent(QShowEvent *Event) {
    QWidget::showEvent(Event);
    // Centres on the first show alone, so a window the user has moved stays put when it is shown
    // again.
    if (Centred_) return;
    Centred_ = true;
    QRect area;
    if (parentWidget())
        area = parentWidget()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Puts the middle of the window on the middle of the area: with the area's centre at (500,
    // 400), a 300 by 200 window has its own centre at (149, 99) and moves to (351, 301). With
    // neither owner nor screen the rectangle is invalid and the window is not moved.
    if (area.isValid()) move(area.center() - rect().center());
}

void TFrmViewData::dragEnterEvent(QDragEnterEvent *Event) {
    // Accepts the drag when at least one dropped item is a spectrum file; other items among them
    // are left out at the drop.
    if (Event->mimeData() && !TDataViewers::DroppedDataFiles(*Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TFrmViewData::dropEvent(QDropEvent *Event) {
    if (!Event->mimeData()) return;
    Event->acceptProposedAction();
    // The files open in new windows; this viewer keeps the one it shows.
    Viewers_.OpenDropped(*Event->mimeData());
}

} // namespace lumeris
