/*
 * Draws spectrometer data on two charts, a table and a CIE page, and keeps titles, axes, status
 * panes and buttons in step with the settings in G_. RefreshDisplay is the entry for new data: it
 * updates the panes, the table if shown, the main chart, the bottom chart and the CIE page if
 * shown. The pixel mode chooses between two regimes for the main chart: spectra are cleared and
 * redrawn, while timed modes append points at each refresh. DisplayKind_ says which view of the
 * data is drawn and follows the radio items through ViewToggled. Methods that react to a setting
 * read it from G_, so it must be stored there first.
 */
#include "frame_display.h"

#include "app_globals.h"
#include "chart.h"
#include "chart_buttons.h"
#include "chart_colors.h"
#include "cie_sheet.h"
#include "data_table_sheet.h"
#include "device_status_panes.h"
#include "event_log.h"
#include "frame_camera_ctrl.h"
#include "frame_wav_calib.h"
#include "frm_pixel_p7.h"
#include "frm_smooth_display.h"
#include "guarded_bind.h"
#include "layout_holder.h"
#include "qt_text.h"
#include "seams.h"
#include "spectrometer.h"
#include "ui_FrameDisplay.h"

#include "kv_datatypes.h"

#include <QButtonGroup>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace lumeris {
namespace {

// The bottom chart's indexes follow the order of its AddSeries calls in the constructor: raw data
// first, fitted curve second.
constexpr int MainSeriesCount = 6;
constexpr int SeriesBtmData = 0;
constexpr int SeriesBtmFit = 1;

} // namespace

template <class Sender, class Signal, class Handler>
void TFrameDisplay::Bind(Sender *From, Signal Event, Handler Method) {
    BindGuarded(this, From, Event, Method);
}

// The order matters. The form is set up before the panes and charts inside it are touched, and
// CreateViewItems assigns the ids from which DisplayKind_ is read. CreatePages and the creation of
// WavCalib_ come before ShowPage and SetupMainChartSeries, which use their results. The calls at
// the end then bring the controls and both charts in line with G_.
TFrameDisplay::TFrameDisplay(const AppContext &Ctx, AppGlobals &G, MessagePoster Post, QWidget *Parent)
    : QWidget(Parent), Ctx_(Ctx), G_(G), Post_(std::move(Post)), Ui_(std::make_unique<Ui::TFrameDisplay>()),
      ViewItems_(new QButtonGroup(this)), CameraCtrl_(new TFrameCameraCtrl(G, this)) {
    AddEvent("Create TFrameDisplay");
    Ui_->setupUi(this);
    Panes_ = std::make_unique<TDeviceStatusPanes>(*Ui_->StatusBarDevice);
    // The panes change with every frame drawn: their bar is laid out on its own.
    new TLayoutHolder(*Ui_->StatusBarDevice);

    Chart &main = MainChart();
    for (int i = 1; i <= MainSeriesCount; ++i) main.AddSeries(QStringLiteral("S%1").arg(i));
    Chart &bottom = BtmChart();
    bottom.AddSeries(QStringLiteral("RawData"));
    bottom.AddSeries(QStringLiteral("FittedData"));
    bottom.SetLegendVisible(false);
    Ui_->MainSplitter->setStretchFactor(0, 72);
    Ui_->MainSplitter->setStretchFactor(1, 28);
    // With stretch 0 the second part keeps its size when the window grows, and the first takes up
    // the difference.
    Ui_->SplitterSidePanel->setStretchFactor(0, 1);
    Ui_->SplitterSidePanel->setStretchFactor(1, 0);

    CreateViewItems();

    ChartButtons_ =
        new TChartButtons(main,
                          {Ui_->TBZoomIn, Ui_->TBZoomOut, Ui_->BtnChartUp, Ui_->BtnChartDown, Ui_->BtnChartLeft,
                           Ui_->BtnChartRight, Ui_->BtnChartExpandLeft, Ui_->BtnChartExpandRight},
                          this);
    connect(ChartButtons_, &TChartButtons::errorRaised, this, &TFrameDisplay::errorRaised);
    Bind(&main, &Chart::cursorChanged, &TFrameDisplay::MainChartCursorChange);
    Bind(&main, &Chart::colorLineDragged, &TFrameDisplay::MainChartColorLineDragLine);
    Bind(Ui_->TBClear, &QAbstractButton::clicked, &TFrameDisplay::TBClearClick);
    Bind(Ui_->TBSmooth, &QAbstractButton::clicked, &TFrameDisplay::TBSmoothClick);
    Bind(Ui_->TBUnit, &QAbstractButton::clicked, &TFrameDisplay::TBUnitClick);
    Bind(Ui_->TBReset, &QAbstractButton::clicked, &TFrameDisplay::TBResetClick);
    Bind(Ui_->PgCtrlCtrl, &QTabWidget::currentChanged, &TFrameDisplay::PgCtrlCtrlTabClick);
    Bind(Ui_->CheckBoxViewBtmChart, &QCheckBox::toggled, &TFrameDisplay::CheckBoxViewBtmChartClick);
    CreatePages();
    WavCalib_ = new TFrameWavCalib(Ctx_, G_, main, Ui_->TabWavCalib);
    Ui_->LayoutWavCalib->addWidget(WavCalib_);
    Bind(WavCalib_, &TFrameWavCalib::fitPlotted, &TFrameDisplay::ShowWavCalibFit);
    Bind(Ui_->PgCtrlGraph, &QStackedWidget::currentChanged, &TFrameDisplay::PgCtrlGraphPageChange);

    ShowPage(TDisplayPage::Graph);
    // The item checked in the form sets the first view. One has to be checked there: checkedId is
    // -1 otherwise, and ViewToggled goes back to the button with this id when it refuses a view.
    DisplayKind_ = ViewItems_->checkedId();
    InitDataGrid();
    UpdateUnitButton();
    CameraCtrl_->UpdateCIECheckBox();
    CameraCtrl_->UpdateETCCheckBox();
    UpdateAbsIrradOption();
    UpdateChartTitles();
    ResetMainChartZoom();
    ApplyMainChartColors();
    UpdateBtmChartAxes();
    ApplyBtmChartColors();
    SetupMainChartSeries();
    UpdatePixelModePane();
}

TFrameDisplay::~TFrameDisplay() { AddEvent("Destroy TFrameDisplay"); }

TSpectrometer *TFrameDisplay::Spectrometer() const { return G_.Spectrometer.get(); }

// Puts the exposure the spectrometer holds into both places that show it, the camera panel and the
// status pane, so that the two agree.
void TFrameDisplay::ShowExposureInForce() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    CameraCtrl_->ShowExposureInForce();
    Panes_->ShowExposure(s->Exposure);
}

Chart &TFrameDisplay::MainChart() const { return *Ui_->MainChart; }
Chart &TFrameDisplay::BtmChart() const { return *Ui_->BtmChart; }

// Hands out a reference, so an unknown name throws instead of giving null.
QLabel &TFrameDisplay::Pane(const char *Name) const {
    QLabel *pane = Panes_->Find(Name);
    if (!pane) throw std::invalid_argument(std::string("No status pane ") + Name);
    return *pane;
}

// The view items by the views they select.
void TFrameDisplay::CreateViewItems() {
    const std::pair<QAbstractButton *, std::int32_t> items[] = {
        {Ui_->RadioGroupDisplayOptionItem0, dkRaw},
        {Ui_->RadioGroupDisplayOptionItem1, dkCalibrated},
        {Ui_->RadioGroupDisplayOptionItem2, dkDark},
        {Ui_->RadioGroupDisplayOptionItem3, dkReference},
        {Ui_->RadioGroupDisplayOptionItem4, dkDarkSubtracted},
        {Ui_->RadioGroupDisplayOptionItem5, dkTvR},
        {Ui_->RadioGroupDisplayOptionItem6, dkAbsorbance},
        {Ui_->RadioGroupDisplayOptionItem7, dkAbsIrradiance},
    };
    // Each item's id is its view kind. idToggled therefore hands ViewToggled the view itself, and
    // SelectView and the enabling helpers can find an item by its kind.
    for (const auto &[item, view] : items) ViewItems_->addButton(item, view);
    Bind(ViewItems_, &QButtonGroup::idToggled, &TFrameDisplay::ViewToggled);
}

// The camera-control panel in the side panel, the table page beside the
// graph page and the CIE page beside the charts.
void TFrameDisplay::CreatePages() {
    CameraCtrl_->setObjectName(QStringLiteral("FrameCameraCtrl"));
    Ui_->LayoutSpectroCtrl->addWidget(CameraCtrl_);
    connect(CameraCtrl_, &TFrameCameraCtrl::errorRaised, this, &TFrameDisplay::errorRaised);
    connect(CameraCtrl_, &TFrameCameraCtrl::darkCompensationShown, this,
            [this](bool On) { Panes_->ShowDarkCompensation(On); });
    connect(CameraCtrl_, &TFrameCameraCtrl::etcShown, this, [this](bool On) { Panes_->ShowETC(On); });
    // The table is given the spectrometer pointer as it stands at this moment, so G_.Spectrometer
    // has to be in place before the frame is built for the constructor to receive one.
    DataTable_ = new TDataTableSheet(Spectrometer(), Ui_->PgCtrlMain);
    Ui_->PgCtrlMain->addWidget(DataTable_);
    CIESheet_ = new TCIESheet(Ui_->PgCtrlGraph);
    Ui_->PgCtrlGraph->addWidget(CIESheet_);
}

// ---- Refresh -------------------------------------------------------------------

void TFrameDisplay::RefreshDisplay(const TSpectrometerFrameProperty *Prop) {
    // Without a spectrometer nothing is drawn and refreshed is not emitted. After a failed drawing
    // it still is, because the catch block runs on to the emit.
    if (!Spectrometer()) return;
    try {
        // ReplaceData passes null: it brings new values but no new frame properties, so the panes
        // are left as they are.
        if (Prop)
            Panes_->ShowFrame(*Prop, Spectrometer()->Irradiance,
                              kv::IntegratedIrradianceUnitName(Spectrometer()->AICCalPara.UnitIndex),
                              Spectrometer()->Illuminance, IrradianceIncludesOffset(*Spectrometer()));
        // The table is refilled here only while it is the page on show. Scope 1 belongs to these
        // refreshes; UpdateRefIndicator and UpdateDarkIndicator use 2 and 3.
        if (Page() == TDisplayPage::Table) UpdateDataGrid(1);
        UpdateMainChart();
        UpdateBtmChartSeries();
        UpdateShownCIEPage();
    } catch (const std::exception &e) {
        // Refreshes come 20 times a second: one report until something changes.
        if (!RefreshFailed_) {
            RefreshFailed_ = true;
            emit errorRaised(QString::fromUtf8(e.what()));
        }
    }
    emit refreshed();
}

void TFrameDisplay::UpdateMainChart() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const TPixelModeSetting &p = G_.PixelModeSetting;
    if (!IsTimedPixelMode(p.Mode)) {
        UpdateMainChartSpectra();
        return;
    }
    // No frame, no point: before the first one series 0 holds zeros nobody measured.
    if (!s->SeriesHeld[0]) return;
    // One value for each timed series, taken from series 0 in the current view, is added per
    // refresh. The points accumulate; ClearMainChart, behind the clear button and ApplyPixelMode,
    // starts them afresh.
    const auto values = TimedPixelValues(ViewValues(*s, DisplayKind_, 0), p);
    for (int i = 0; i < TimedSeriesCount(p.Mode); ++i) MainChart().AppendPoint(i, values[static_cast<std::size_t>(i)]);
}

// Starts by clearing the whole chart, so a series skipped further down shows no stale curve. Dark
// and reference are drawn as one curve in series 0; the other views draw series 0 up to
// G_.SeriesIndex.
void TFrameDisplay::UpdateMainChartSpectra() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    Chart &chart = MainChart();
    chart.ClearAllSeries();
    const bool wavelength = G_.ChartSetting.XUnit == 1;
    const TPixelModeSetting &p = G_.PixelModeSetting;
    if (DisplayKind_ == dkDark || DisplayKind_ == dkReference) {
        SpectrumPoints(ViewValues(*s, DisplayKind_, 0), p, wavelength, s->Wavelengths, Points_[0]);
        chart.SetSeriesData(0, Points_[0].X, Points_[0].Y);
    } else {
        // The clamp keeps the index within the three series: 1 draws series 0 and 1, 5 draws 0 to
        // 2, and -1 draws series 0.
        const int last = std::clamp(G_.SeriesIndex, 0, 2);
        for (int i = 0; i <= last; ++i) {
            // A series without a frame (a grab that a fault cut short) holds
            // zeros, which would read as a measured spectrum.
            if (!s->SeriesHeld[static_cast<std::size_t>(i)]) continue;
            ChartPoints &points = Points_[static_cast<std::size_t>(i)];
            SpectrumPoints(ViewValues(*s, DisplayKind_, i), p, wavelength, s->Wavelengths, points);
            chart.SetSeriesData(i, points.X, points.Y);
        }
    }
    PlaceColorLines();
}

void TFrameDisplay::PlaceColorLines() {
    const TSpectrometer *s = Spectrometer();
    Chart &chart = MainChart();
    if (!s || (!chart.IsColorLineActive(0) && !chart.IsColorLineActive(1))) return;
    const TPixelModeSetting &p = G_.PixelModeSetting;
    const auto at = ColorLinePositions(s->Wavelengths, p.WavelengthA, p.WavelengthB);
    for (int line = 0; line < Chart::ColorLineCount; ++line)
        if (chart.IsColorLineActive(line)) chart.SetColorLinePosition(line, at[static_cast<std::size_t>(line)]);
}

// The lines are activated first because PlaceColorLines skips inactive ones; in the other order
// they would appear at their old positions.
void TFrameDisplay::ShowColorLines() {
    for (int line = 0; line < Chart::ColorLineCount; ++line) MainChart().SetColorLineActive(line, true);
    PlaceColorLines();
}

// Shows the raw values of one series, the one G_.SeriesIndex picks, whatever view the main chart
// has. Both curves are cleared before the early returns, so the chart is empty without a held
// frame, and a fit drawn by ShowWavCalibFit lasts until the next call.
void TFrameDisplay::UpdateBtmChartSeries() {
    Chart &chart = BtmChart();
    chart.ClearSeries(SeriesBtmData);
    chart.ClearSeries(SeriesBtmFit);
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const auto index = static_cast<std::size_t>(std::clamp(G_.SeriesIndex, 0, 2));
    if (!s->SeriesHeld[index]) return;
    const auto &raw = s->Series[index].Raw;
    BtmPoints_.X.resize(raw.size());
    const bool wavelength = G_.ChartSetting1.XUnit == 1;
    // A pixel past the end of the wavelengths falls back to its index, which also keeps the read
    // in bounds: with 100 wavelengths, pixel 99 gets Wavelengths[99] and pixel 100 gets 100.
    for (std::size_t i = 0; i < raw.size(); ++i)
        BtmPoints_.X[i] = wavelength && i < s->Wavelengths.size() ? s->Wavelengths[i] : static_cast<double>(i);
    chart.SetSeriesData(SeriesBtmData, BtmPoints_.X, raw);
}

void TFrameDisplay::ClearMainChart() { MainChart().ClearAllSeries(); }

void TFrameDisplay::TBClearClick() { ClearMainChart(); }

// Takes away the legend that ShowWavCalibFit turns on.
void TFrameDisplay::HideBtmChartLegend() {
    if (BtmChart().IsLegendVisible()) BtmChart().SetLegendVisible(false);
}

// ---- Pixel modes, series, titles and axes -------------------------------------------

void TFrameDisplay::SetupMainChartSeries() {
    // Decides which curves take part in the present pixel mode and what they are called. The
    // bottom chart goes back to raw data alone, which ends the display of a calibration fit.
    Chart &chart = MainChart();
    BtmChart().SetSeriesActive(SeriesBtmData, true);
    BtmChart().SetSeriesActive(SeriesBtmFit, false);
    const TPixelModeSetting &p = G_.PixelModeSetting;
    // From mode 4 on, the title carries the pixel number: with Pixels[0] at 512 the first series
    // reads S1:512.
    const bool pixelTitles = p.Mode >= 4;
    for (int i = 0; i < MainSeriesCount; ++i) {
        const QString title = QStringLiteral("S%1").arg(i + 1);
        chart.SetSeriesTitle(i, pixelTitles ? title + u':' + QString::number(p.Pixels[static_cast<std::size_t>(i)])
                                            : title);
        // The tests below override this default, and the modes they name do not overlap. With 3
        // active, S1 to S3 are switched on; mode 0 while AutoFill() is true leaves S1 alone, and
        // modes 4 and 5 use all six.
        int active = 3; // P1..P3 and P0
        if (p.Mode == 0 && WavCalib_->AutoFill()) active = 1;
        if (p.Mode == 4 || p.Mode == 5) active = MainSeriesCount;
        if (p.Mode == 6 || p.Mode == 7) active = 1;
        chart.SetSeriesActive(i, i < active);
    }
    chart.SetLegendVisible(p.Mode == 4 || p.Mode == 5);
    Post_(WM_UPDATE_CURSOR_MENU, 0);
}

// Call it after G_.PixelModeSetting has changed. Old points go first because spectra and timed
// values share the same series but not the same X axis. The marker lines end up switched off, so a
// mode that wants them needs ShowColorLines afterwards.
void TFrameDisplay::ApplyPixelMode() {
    AllowRefreshReport();
    ClearMainChart();
    SetupMainChartSeries();
    UpdateChartTitles();
    ResetMainChartZoom();
    UpdateUnitButton();
    CameraCtrl_->UpdateCIECheckBox();
    UpdatePixelModePane();
    for (int line = 0; line < Chart::ColorLineCount; ++line) MainChart().SetColorLineActive(line, false);
}

void TFrameDisplay::UpdatePixelModePane() { Panes_->ShowPixelMode(G_.PixelModeSetting.Mode); }

// The main title depends on the view and the pixel mode, so both ViewToggled and ApplyPixelMode
// call this; the bottom one needs just the base title.
void TFrameDisplay::UpdateChartTitles() {
    const std::string &title = G_.ChartSetting.ChartTitle;
    MainChart().SetTitle(QString::fromStdString(MainChartTitle(title, DisplayKind_, G_.PixelModeSetting)));
    BtmChart().SetTitle(QString::fromStdString(BtmChartTitle(title)));
}

namespace {

// A unit other than 0 or 1 leaves the axis title alone. XAxisMode 1 pins the axis to XMin and
// XMax; other values leave the scaling to the chart.
void ApplyXAxis(Chart &Target, const TChartSetting &Setting) {
    if (Setting.XUnit == 0) Target.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Pixel"));
    if (Setting.XUnit == 1) Target.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Wavelength(nm)"));
    if (Setting.XAxisMode == 1)
        Target.SetAxisFixed(ChartAxis::Bottom, Setting.XMin, Setting.XMax);
    else
        Target.SetAxisAutomatic(ChartAxis::Bottom);
}

// The caller supplies the title, since the main chart's depends on the view and on the unit of the
// irradiance calibration.
void ApplyYAxis(Chart &Target, const TChartSetting &Setting, const QString &Title) {
    Target.SetAxisTitle(ChartAxis::Left, Title);
    if (Setting.YAxisMode == 1)
        Target.SetAxisFixed(ChartAxis::Left, Setting.YMin, Setting.YMax);
    else
        Target.SetAxisAutomatic(ChartAxis::Left);
}

} // namespace

void TFrameDisplay::UpdateMainChartXAxis(bool Redraw) {
    AllowRefreshReport();
    // Timed modes pass over the stored axis settings and ignore Redraw: UpdateMainChartSpectra
    // would clear the points gathered so far.
    if (IsTimedPixelMode(G_.PixelModeSetting.Mode)) {
        MainChart().SetAxisAutomatic(ChartAxis::Bottom);
        MainChart().SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Time/Count"));
        return;
    }
    ApplyXAxis(MainChart(), G_.ChartSetting);
    if (Redraw) UpdateMainChartSpectra();
}

void TFrameDisplay::UpdateMainChartYAxis() {
    TChartSetting &setting = G_.ChartSetting;
    if (IsTimedPixelMode(G_.PixelModeSetting.Mode)) {
        MainChart().SetAxisAutomatic(ChartAxis::Left);
        MainChart().SetAxisTitle(ChartAxis::Left, QStringLiteral("Rel."));
        return;
    }
    const TSpectrometer *s = Spectrometer();
    // YUnit is worked out afresh and stored in G_; it becomes 1 only for the absolute irradiance
    // view with a valid calibration. Since that requires s, the title below may dereference s
    // whenever YUnit is 1.
    setting.YUnit = DisplayKind_ == dkAbsIrradiance && s && s->AICCalPara.Valid ? 1 : 0;
    const QString title =
        setting.YUnit == 1 ? FromView(kv::IrradianceUnitName(s->AICCalPara.UnitIndex)) : QStringLiteral("Rel");
    ApplyYAxis(MainChart(), setting, title);
}

// The bottom chart has settings of its own in ChartSetting1 and shows a spectrum in timed modes
// too, so it needs no branch for them.
void TFrameDisplay::UpdateBtmChartXAxis(bool Redraw) {
    AllowRefreshReport();
    ApplyXAxis(BtmChart(), G_.ChartSetting1);
    if (Redraw) UpdateBtmChartSeries();
}

void TFrameDisplay::UpdateBtmChartYAxis() { ApplyYAxis(BtmChart(), G_.ChartSetting1, QStringLiteral("Rel")); }

void TFrameDisplay::UpdateBtmChartAxes() {
    UpdateBtmChartXAxis(false);
    UpdateBtmChartYAxis();
}

void TFrameDisplay::ApplyMainChartColors() {
    const TChartColorSet *colors = G_.ChartSetting.ColorSet;
    // Without a colour set the chart, the panel and the check box keep the colours they have.
    if (!colors) return;
    MainChart().ApplyColorSet(*colors);
    // Each palette is copied, changed in one role and set back, so its other roles survive. The
    // panel takes the chart's background and the check box text takes the axis title colour, so
    // both go with the chart.
    QPalette panel = Ui_->PanelTop->palette();
    panel.setColor(QPalette::Window, ToQColor(colors->BackGround));
    Ui_->PanelTop->setPalette(panel);
    QPalette box = Ui_->CheckBoxViewBtmChart->palette();
    box.setColor(QPalette::WindowText, ToQColor(colors->AxisTitle));
    Ui_->CheckBoxViewBtmChart->setPalette(box);
}

void TFrameDisplay::ApplyBtmChartColors() {
    if (const TChartColorSet *colors = G_.ChartSetting1.ColorSet) BtmChart().ApplyColorSet(*colors);
}

// Puts both axes back to their settings before the zoom is reset. Passing false leaves out the
// redraw: TBUnitClick and ViewToggled redraw the spectra themselves afterwards, and ApplyPixelMode
// has just cleared the chart.
void TFrameDisplay::ResetMainChartZoom() {
    UpdateMainChartXAxis(false);
    UpdateMainChartYAxis();
    MainChart().ResetZoom();
}

void TFrameDisplay::TBResetClick() { ResetMainChartZoom(); }

// ---- Cursor, zoom and pan ------------------------------------------------------------

void TFrameDisplay::MainChartCursorChange(double X, double Y, QPoint Mouse) {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const std::uint8_t unit = G_.ChartSetting.XUnit;
    Panes_->ShowCursor(G_.PixelModeSetting.Mode, unit, s->WavCalPara, X, Y);
    Chart &chart = MainChart();
    // The pane is not what a screen reader is on: the chart says it too.
    chart.SetCursorReadout(QString::fromStdString(CursorReadoutText(G_.PixelModeSetting.Mode, unit, s->WavCalPara, X, Y,
                                                                    chart.AxisTitle(ChartAxis::Left).toStdString())));
    if (!chart.IsAnnotationActive()) return;
    // The text goes in before the size is read, since the height can depend on it. The label sits
    // above and to the right of the pointer: with the mouse at (100, 80) and a height of 20, its
    // top left corner is (102, 58).
    chart.SetAnnotationText(QString::fromStdString(CursorAnnotationText(unit, X, Y)));
    chart.SetAnnotationTopLeft({Mouse.x() + 2, Mouse.y() - chart.AnnotationSize().height() - 2});
}

// Drags are passed on to the window given to SetPixelP7; with none set, or while it is hidden,
// they are dropped.
void TFrameDisplay::MainChartColorLineDragLine(int Line, double X) {
    if (PixelP7_ && PixelP7_->isVisible()) PixelP7_->ShowDraggedWavelength(Line, X);
}

void TFrameDisplay::SetPixelP7(TFrmPixelP7 *Window) { PixelP7_ = Window; }

void TFrameDisplay::TBUnitClick() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    // Wavelengths need a valid calibration. Without one both charts are set to pixels and the
    // method stops before any redraw.
    if (!s->WavCalPara.Valid) {
        G_.ChartSetting.XUnit = 0;
        G_.ChartSetting1.XUnit = 0;
        return;
    }
    G_.ChartSetting.XUnit = G_.ChartSetting.XUnit == 1 ? 0 : 1;
    G_.ChartSetting1.XUnit = G_.ChartSetting1.XUnit == 1 ? 0 : 1;
    // The axes come first, then the points in the new unit. The axis methods are called without a
    // redraw, so each chart's points are drawn once, by the last two calls.
    ResetMainChartZoom();
    UpdateBtmChartAxes();
    UpdateMainChartSpectra();
    UpdateBtmChartSeries();
}

// ---- Views, indicators and enabling helpers ----------------------------------------

void TFrameDisplay::ViewToggled(int Item, bool Checked) {
    // idToggled also reports the item being released, with Checked false. That half of the change
    // is skipped, as is a return to the view already on show.
    if (!Checked || Item == DisplayKind_) return;
    const TSpectrometer *s = Spectrometer();
    const auto refusal = s ? ViewRefusal(Item, s->RefValid, s->DarkValid) : std::nullopt;
    if (!s || refusal) {
        // The radio button has already moved when this runs, so a view that cannot be shown is
        // undone by checking the old item again; the blocker keeps that step from being reported
        // as a choice. Without a spectrometer the item goes back with no message.
        const QSignalBlocker blocker(ViewItems_);
        ViewItems_->button(DisplayKind_)->setChecked(true);
        if (refusal) Ctx_.Messages.Information(*refusal);
        return;
    }
    AllowRefreshReport();
    DisplayKind_ = Item;
    G_.ChartSetting.YUnit = Item == dkAbsIrradiance ? 1 : 0;
    UpdateChartTitles();
    // In a timed mode the points drawn so far stay, and those to come are taken from the new view.
    if (IsTimedPixelMode(G_.PixelModeSetting.Mode)) return;
    ResetMainChartZoom();
    UpdateMainChartSpectra();
    UpdateShownCIEPage();
}

// Checks the radio item rather than setting DisplayKind_, so that ViewToggled runs and can still
// refuse the view. A kind without an item is ignored.
void TFrameDisplay::SelectView(int Item) {
    if (QAbstractButton *item = ViewItems_->button(Item)) item->setChecked(true);
}

void TFrameDisplay::SetViewItemEnabled(int Item, bool Enabled) {
    if (QAbstractButton *item = ViewItems_->button(Item)) item->setEnabled(Enabled);
}

bool TFrameDisplay::IsViewItemEnabled(int Item) const {
    const QAbstractButton *item = ViewItems_->button(Item);
    return item && item->isEnabled();
}

// With Select at 1 and a valid reference the display switches to the reference view; otherwise the
// view stays. The table's scope 2 is updated in both cases.
void TFrameDisplay::UpdateRefIndicator(std::uint8_t Select) {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    Panes_->ShowRefFile(s->RefValid);
    if (s->RefValid && Select == 1) SelectView(dkReference);
    UpdateDataGrid(2);
}

// Works as UpdateRefIndicator does, with the dark spectrum and scope 3.
void TFrameDisplay::UpdateDarkIndicator(std::uint8_t Select) {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    Panes_->ShowDarkFile(s->DarkValid);
    if (s->DarkValid && Select == 1) SelectView(dkDark);
    UpdateDataGrid(3);
}

// The button also goes off in timed modes, because TBUnitClick redraws spectra and would wipe the
// points gathered there.
void TFrameDisplay::UpdateUnitButton() {
    const TSpectrometer *s = Spectrometer();
    Ui_->TBUnit->setEnabled(s && s->WavCalPara.Valid && !IsTimedPixelMode(G_.PixelModeSetting.Mode));
}

bool TFrameDisplay::IsUnitButtonEnabled() const { return Ui_->TBUnit->isEnabled(); }

void TFrameDisplay::UpdateAbsIrradOption() {
    // Without a spectrometer the item keeps its present state.
    if (const TSpectrometer *s = Spectrometer()) SetViewItemEnabled(dkAbsIrradiance, s->AICCalPara.Valid);
}

// ---- Pages and side panel ----------------------------------------------------------

void TFrameDisplay::ShowPage(TDisplayPage Target) {
    // There are two stacks: the outer one chooses between table and graph, the inner one between
    // charts and CIE. Going to the table leaves the inner stack alone, so it keeps its page. The
    // casts give both arms of each choice the common type QWidget.
    Ui_->PgCtrlMain->setCurrentWidget(Target == TDisplayPage::Table ? static_cast<QWidget *>(DataTable_)
                                                                    : Ui_->TabShtGraph);
    if (Target != TDisplayPage::Table)
        Ui_->PgCtrlGraph->setCurrentWidget(Target == TDisplayPage::CIE ? static_cast<QWidget *>(CIESheet_)
                                                                       : Ui_->TabShtData);
    // Not rebuilt while hidden: brought up to date as it shows.
    UpdateShownCIEPage();
}

// The outer stack is asked first, because the inner one keeps a current page of its own while the
// table is on show.
TDisplayPage TFrameDisplay::Page() const {
    if (Ui_->PgCtrlMain->currentWidget() == DataTable_) return TDisplayPage::Table;
    return Ui_->PgCtrlGraph->currentWidget() == CIESheet_ ? TDisplayPage::CIE : TDisplayPage::Graph;
}

// Turns the user back from the calibration tab unless the pixel mode is 0 and the X unit is
// pixels. The mode is tested first, so at most one message appears.
void TFrameDisplay::PgCtrlCtrlTabClick() {
    if (Ui_->PgCtrlCtrl->currentWidget() == Ui_->TabWavCalib) {
        std::string_view refusal;
        if (G_.PixelModeSetting.Mode != 0)
            refusal = "Current PixelMode is not P0, Wav.Calib is only supported in P0 Mode";
        else if (G_.ChartSetting.XUnit != 0)
            refusal = "Please Change X Unit to Pixel, Wav.Calib is only supported in pixel mode.";
        if (!refusal.empty()) {
            Ctx_.Messages.Information(refusal);
            // Going back to the control tab must not emit currentChanged, which would run this
            // method inside itself.
            const QSignalBlocker blocker(Ui_->PgCtrlCtrl);
            Ui_->PgCtrlCtrl->setCurrentWidget(Ui_->TabControl);
        }
    }
    // The tab is read again because a refusal may have changed it. In mode 0 with XUnit at 1, the
    // second message appears, the control tab comes back, 0 is posted and ClearAutoFill runs.
    const bool calibrating = Ui_->PgCtrlCtrl->currentWidget() == Ui_->TabWavCalib;
    Post_(WM_SET_CURSOR_MENU_AUTOCHECK, calibrating ? 1 : 0);
    if (!calibrating) WavCalib_->ClearAutoFill();
}

bool TFrameDisplay::IsControlSheetShown() const { return Ui_->PgCtrlCtrl->currentWidget() == Ui_->TabControl; }

void TFrameDisplay::CheckBoxViewBtmChartClick(bool Checked) { Ui_->BtmChart->setVisible(Checked); }

// ---- Wavelength calibration -------------------------------------------------------

void TFrameDisplay::SetWavCalibSetEditor(QDialog *Editor) { WavCalib_->SetSetEditor(Editor); }

void TFrameDisplay::ShowWavCalibFit(const TWavCalibPlot &Plot) {
    // Ticking the box runs CheckBoxViewBtmChartClick, which makes the chart visible.
    if (!Ui_->CheckBoxViewBtmChart->isChecked()) Ui_->CheckBoxViewBtmChart->setChecked(true);
    Chart &chart = BtmChart();
    chart.SetAxisAutomatic(ChartAxis::Left);
    // The fit is plotted over pixels whatever ChartSetting1 says: 2048 pixels give an axis from 0
    // to 2047. The stored axis settings return with the next UpdateBtmChartAxes.
    chart.SetAxisFixed(ChartAxis::Bottom, 0, Plot.PixelCount - 1);
    chart.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Pixel"));
    chart.SetLegendVisible(true);
    chart.SetSeriesActive(SeriesBtmData, true);
    chart.SetSeriesData(SeriesBtmData, Plot.PointX, Plot.PointY);
    chart.SetSeriesActive(SeriesBtmFit, true);
    chart.SetSeriesData(SeriesBtmFit, Plot.CurveX, Plot.CurveY);
}

// ---- Data table and CIE page -------------------------------------------------------

void TFrameDisplay::InitDataGrid() { DataTable_->InitDataGrid(); }

void TFrameDisplay::UpdateDataGrid(std::uint8_t Scope) {
    if (Spectrometer()) DataTable_->UpdateDataGrid(Scope, G_.SeriesIndex);
}

// Fills the page whether or not it is on show. Refreshes and view changes go through
// UpdateShownCIEPage instead, which first asks for the CIE flag and for the page to be in front.
void TFrameDisplay::UpdateCIEPage() {
    if (const TSpectrometer *s = Spectrometer()) CIESheet_->UpdateCIEPage(*s, DisplayKind_);
}

void TFrameDisplay::UpdateShownCIEPage() {
    const TSpectrometer *s = Spectrometer();
    if (s && s->CIEFlag && Page() == TDisplayPage::CIE) UpdateCIEPage();
}

// GroupBoxGraph is visible with the charts and hidden on the CIE page.
void TFrameDisplay::PgCtrlGraphPageChange() {
    Ui_->GroupBoxGraph->setVisible(Ui_->PgCtrlGraph->currentWidget() == Ui_->TabShtData);
}

// ---- Smoothing ---------------------------------------------------------------------

void TFrameDisplay::TBSmoothClick() {
    if (DisplayKind_ == dkDark || DisplayKind_ == dkReference) {
        Ctx_.Messages.Information("Smooth function does not perform on Reference/Dark Data");
        return;
    }
    const TSpectrometer *s = Spectrometer();
    // An empty first curve means that nothing on show can be smoothed.
    if (!s || MainChart().PointCount(0) == 0) return;
    const kv::TDisplayData &series = s->Series[0];
    const kv::T1DRealArray *source = nullptr;
    const char *title = nullptr;
    // Picks the array behind the current view, from series 0 even when more series are drawn. The
    // kinds are the same six that ReplaceData accepts, so a new kind that is to be smoothed and
    // put back needs a case in both.
    switch (DisplayKind_) {
    case dkRaw: source = &series.Raw, title = "Raw Data"; break;
    case dkCalibrated: source = &series.Calib, title = " Calibrated Data"; break;
    case dkDarkSubtracted: source = &series.DarkSub, title = "Dark Subtracted Data"; break;
    case dkTvR: source = &series.TvR, title = "%T/R Data"; break;
    case dkAbsorbance: source = &series.Absorb, title = "Absorbance Data"; break;
    case dkAbsIrradiance: source = &series.AbsIrrad, title = "Absolute Irradiance Data"; break;
    default: return;
    }
    // Owned by this frame; closing the window frees it.
    auto *window = new TFrmSmoothDisplay(Ctx_, G_.SmoothSetting, G_.DataPath, this, this);
    window->SetSource(*source, QString::fromLatin1(title), DisplayKind_);
    window->show();
}

// Overwrites the spectrometer's values for one view kind and redraws. Empty data and kinds without
// a case, dark and reference among them, change nothing and cause no refresh. In a timed mode the
// refresh adds points like any other.
void TFrameDisplay::ReplaceData(const kv::T1DRealArray &Data, int Kind) {
    TSpectrometer *s = Spectrometer();
    if (!s || Data.empty()) return;
    switch (Kind) {
    case dkRaw: s->SetRawData(Data); break;
    case dkCalibrated: s->SetCalibratedData(Data); break;
    case dkDarkSubtracted: s->SetDarkSubData(Data); break;
    case dkTvR: s->SetTvRData(Data); break;
    case dkAbsorbance: s->SetAbsorbanceData(Data); break;
    case dkAbsIrradiance: s->SetAbsIrradData(Data); break;
    default: return;
    }
    RefreshDisplay(nullptr);
}

} // namespace lumeris
