#include "frame_display.h"

#include "app_globals.h"
#include "camera_controls.h"
#include "chart.h"
#include "chart_colors.h"
#include "chromaticity_chart.h"
#include "cie_page.h"
#include "data_table_model.h"
#include "event_log.h"
#include "fixed_column_table.h"
#include "frame_camera_ctrl.h"
#include "frame_wav_calib.h"
#include "frm_pixel_p7.h"
#include "frm_smooth_display.h"
#include "seams.h"
#include "spectrometer.h"
#include "ui_FrameCameraCtrl.h"
#include "ui_FrameDisplay.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>

namespace lumeris {
namespace {

struct StatusPane {
    const char *Name;
    const char *Hint;
    const char *Caption;
    int Width;
};

constexpr StatusPane StatusPanes[] = {
    {"PanelDrkFile", "Dark File Status", "Drk:OFF", 60},
    {"PanelRefFile", "Reference File Status", "Ref:OFF", 60},
    {"PaneDrkFlag", "Dark Compensation  Status", "DC:OFF", 55},
    {"PaneETCFlag", "ETC Status", "ETC:OFF", 55},
    {"PaneRRCFlag", "RRC Status", "RRC:OFF", 55},
    {"PaneMode", "Pixel Monitoring Mode", "P0", 30},
    {"PaneCursor", "Cursor Information", "x:0;y:0", 200},
    {"PaneExpTime", "ExposureTime", "1", 60},
    {"PaneOverFlowFlag", "Saturation Status", "Normal", 50},
    {"PaneTrigFlag", "Triggering Status", "", 30},
    {"PaneTrigEvent", "Triggering Event Count", "", 40},
    {"PaneTimeStamp", "TimeStamp", "", 70},
    {"PaneDebugInfo", "Debug Infomation", "", 50},
    {"PaneIrrad", "Total Irradiance", "", 70},
    {"PaneIllu", "total Iluminance", "", 70},
};

constexpr int MainSeriesCount = 6;
constexpr int SeriesBtmData = 0;
constexpr int SeriesBtmFit = 1;

QString FromView(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

void SetTextColor(QLabel &Label, const QColor &Color) {
    QPalette palette = Label.palette();
    palette.setColor(QPalette::WindowText, Color);
    Label.setPalette(palette);
}

// Shown in red while on, in the default colour otherwise.
void ShowFlag(QLabel &Pane, const QString &Text, bool Red) {
    Pane.setText(Text);
    if (Red)
        SetTextColor(Pane, Qt::red);
    else
        Pane.setPalette(QPalette());
}

} // namespace

template <class Sender, class Signal, class Handler>
void TFrameDisplay::Bind(Sender *From, Signal Event, Handler Method) {
    connect(From, Event, this, [this, Method](auto... Args) {
        try {
            // Handlers that do not need the signal's arguments take none.
            if constexpr (std::is_invocable_v<Handler, TFrameDisplay *, decltype(Args)...>)
                (this->*Method)(Args...);
            else
                (this->*Method)();
        } catch (const std::exception &e) {
            emit errorRaised(QString::fromUtf8(e.what()));
        }
    });
}

TFrameDisplay::TFrameDisplay(const AppContext &Ctx, AppGlobals &G, MessagePoster Post, QWidget *Parent)
    : QWidget(Parent), Ctx_(Ctx), G_(G), Post_(std::move(Post)), Ui_(std::make_unique<Ui::TFrameDisplay>()),
      ViewItems_(new QButtonGroup(this)), TimerRapidFire_(new QTimer(this)) {
    AddEvent("Create TFrameDisplay");
    Ui_->setupUi(this);
    CreateStatusPanes();

    Chart &main = MainChart();
    for (int i = 1; i <= MainSeriesCount; ++i) main.AddSeries(QStringLiteral("S%1").arg(i));
    Chart &bottom = BtmChart();
    bottom.AddSeries(QStringLiteral("RawData"));
    bottom.AddSeries(QStringLiteral("FittedData"));
    bottom.SetLegendVisible(false);
    Ui_->MainSplitter->setStretchFactor(0, 72);
    Ui_->MainSplitter->setStretchFactor(1, 28);
    Ui_->SplitterSidePanel->setStretchFactor(0, 1);
    Ui_->SplitterSidePanel->setStretchFactor(1, 0);

    const auto items = Ui_->RadioGroupDisplayOption->findChildren<QAbstractButton *>();
    for (QAbstractButton *item : items) ViewItems_->addButton(item, item->objectName().back().digitValue());
    Bind(ViewItems_, &QButtonGroup::idToggled, &TFrameDisplay::ViewToggled);

    BindChartNavigation();
    Bind(Ui_->TBClear, &QAbstractButton::clicked, &TFrameDisplay::TBClearClick);
    Bind(Ui_->TBSmooth, &QAbstractButton::clicked, &TFrameDisplay::TBSmoothClick);
    Bind(Ui_->TBUnit, &QAbstractButton::clicked, &TFrameDisplay::TBUnitClick);
    Bind(Ui_->TBReset, &QAbstractButton::clicked, &TFrameDisplay::TBResetClick);
    Bind(Ui_->PgCtrlCtrl, &QTabWidget::currentChanged, &TFrameDisplay::PgCtrlCtrlTabClick);
    Bind(Ui_->CheckBoxViewBtmChart, &QCheckBox::toggled, &TFrameDisplay::CheckBoxViewBtmChartClick);
    BindCameraControls();
    WavCalib_ = new TFrameWavCalib(Ctx_, G_, main, Ui_->TabWavCalib);
    Ui_->LayoutWavCalib->addWidget(WavCalib_);
    Bind(WavCalib_, &TFrameWavCalib::fitPlotted, &TFrameDisplay::ShowWavCalibFit);
    SetupDataGrid();
    SetupCIEPage();
    Ui_->PanelCIECharts->installEventFilter(this);
    Bind(Ui_->PgCtrlGraph, &QStackedWidget::currentChanged, &TFrameDisplay::PgCtrlGraphPageChange);

    ShowPage(TDisplayPage::Graph);
    DisplayKind_ = ViewItems_->checkedId();
    InitDataGrid();
    UpdateUnitButton();
    UpdateCIECheckBox();
    UpdateETCCheckBox();
    UpdateAbsIrradOption();
    UpdateChartTitles();
    ResetMainChartZoom();
    ApplyMainChartColors();
    UpdateBtmChartAxes();
    ApplyBtmChartColors();
    SetupMainChartSeries();
    LoadChromaticityCharts();
    UpdatePixelModePane();
}

TFrameDisplay::~TFrameDisplay() { AddEvent("Destroy TFrameDisplay"); }

TSpectrometer *TFrameDisplay::Spectrometer() const { return G_.Spectrometer.get(); }

Chart &TFrameDisplay::MainChart() const { return *Ui_->MainChart; }
Chart &TFrameDisplay::BtmChart() const { return *Ui_->BtmChart; }
TFrameCameraCtrl &TFrameDisplay::CameraCtrl() const { return *Ui_->FrameCameraCtrl; }

QLabel &TFrameDisplay::Pane(const char *Name) const {
    return *Ui_->StatusBarDevice->findChild<QLabel *>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
}

void TFrameDisplay::BindChartNavigation() {
    TimerRapidFire_->setObjectName(QStringLiteral("TimerRapidFire"));
    TimerRapidFire_->setInterval(1000);
    Bind(TimerRapidFire_, &QTimer::timeout, &TFrameDisplay::TimerRapidFireTimer);
    Bind(Ui_->TBZoomIn, &QAbstractButton::clicked, &TFrameDisplay::TBZoomInClick);
    Bind(Ui_->TBZoomOut, &QAbstractButton::clicked, &TFrameDisplay::TBZoomOutClick);
    const std::pair<QToolButton *, void (TFrameDisplay::*)()> pan[] = {
        {Ui_->BtnChartUp, &TFrameDisplay::BtnChartUpClick},
        {Ui_->BtnChartDown, &TFrameDisplay::BtnChartDownClick},
        {Ui_->BtnChartLeft, &TFrameDisplay::BtnChartLeftClick},
        {Ui_->BtnChartRight, &TFrameDisplay::BtnChartRightClick},
        {Ui_->BtnChartExpandLeft, &TFrameDisplay::BtnChartExpandLeftClick},
        {Ui_->BtnChartExpandRight, &TFrameDisplay::BtnChartExpandRightClick},
    };
    for (const auto &[button, click] : pan) {
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
        Bind(button, &QAbstractButton::pressed, &TFrameDisplay::BtnChartLeftMouseDown);
        // Each repeat also releases and presses the button again, with the
        // button still down: only the user's release ends the press.
        QToolButton *held = button;
        connect(button, &QAbstractButton::released, this, [this, held] {
            if (!held->isDown()) BtnChartLeftMouseUp();
        });
        Bind(button, &QAbstractButton::clicked, click);
    }
    Bind(&MainChart(), &Chart::cursorChanged, &TFrameDisplay::MainChartCursorChange);
    Bind(&MainChart(), &Chart::colorLineDragged, &TFrameDisplay::MainChartColorLineDragLine);
}

void TFrameDisplay::CreateStatusPanes() {
    for (const StatusPane &p : StatusPanes) {
        auto *pane = new QLabel(QString::fromUtf8(p.Caption), Ui_->StatusBarDevice);
        pane->setObjectName(QLatin1String(p.Name));
        pane->setToolTip(QString::fromUtf8(p.Hint));
        pane->setAccessibleName(QString::fromUtf8(p.Hint));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(p.Width);
        pane->setAlignment(Qt::AlignCenter);
        Ui_->StatusBarDevice->addWidget(pane);
    }
    Pane("PaneRRCFlag").setEnabled(false);
}

// ---- Refresh -------------------------------------------------------------------

void TFrameDisplay::RefreshDisplay(const TSpectrometerFrameProperty *Prop) {
    if (!Spectrometer()) return;
    try {
        if (Prop) UpdateStatusPanes(*Prop);
        if (Page() == TDisplayPage::Table) UpdateDataGrid(1);
        UpdateMainChart();
        UpdateBtmChartSeries();
        if (Spectrometer()->CIEFlag) UpdateCIEPage();
    } catch (const std::exception &e) {
        // Refreshes come 20 times a second: one report until something changes.
        if (!RefreshFailed_) {
            RefreshFailed_ = true;
            emit errorRaised(QString::fromUtf8(e.what()));
        }
    }
    emit refreshed();
}

void TFrameDisplay::UpdateStatusPanes(const TSpectrometerFrameProperty &Prop) {
    Pane("PaneExpTime").setNum(Prop.ExposureTime);
    if (const auto flag = SaturationPaneText(Prop.OverSaturated)) Pane("PaneOverFlowFlag").setText(FromView(*flag));
    Pane("PaneTrigFlag").setNum(Prop.TriggerOccurred);
    Pane("PaneTrigEvent").setNum(Prop.TriggerEventCount);
    Pane("PaneTimeStamp").setNum(Prop.TimeStamp);
    Pane("PaneDebugInfo").setNum(Prop.LightShieldAverageValue);
    Pane("PaneIrrad").setText(QString::fromStdString(IrradiancePaneText(Spectrometer()->Irradiance)));
    Pane("PaneIllu").setText(QString::fromStdString(IrradiancePaneText(Spectrometer()->Illuminance)));
}

void TFrameDisplay::UpdateMainChart() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const TPixelModeSetting &p = G_.PixelModeSetting;
    if (!IsTimedPixelMode(p.Mode)) {
        UpdateMainChartSpectra();
        return;
    }
    const auto values = TimedPixelValues(ViewValues(*s, DisplayKind_, 0), p);
    for (int i = 0; i < TimedSeriesCount(p.Mode); ++i) MainChart().AppendPoint(i, values[static_cast<std::size_t>(i)]);
}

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
        const int last = std::clamp(G_.SeriesIndex, 0, 2);
        for (int i = 0; i <= last; ++i) {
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

void TFrameDisplay::ShowColorLines() {
    for (int line = 0; line < Chart::ColorLineCount; ++line) MainChart().SetColorLineActive(line, true);
    PlaceColorLines();
}

void TFrameDisplay::UpdateBtmChartSeries() {
    Chart &chart = BtmChart();
    chart.ClearSeries(SeriesBtmData);
    chart.ClearSeries(SeriesBtmFit);
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const auto &raw = s->Series[static_cast<std::size_t>(std::clamp(G_.SeriesIndex, 0, 2))].Raw;
    BtmPoints_.X.resize(raw.size());
    const bool wavelength = G_.ChartSetting1.XUnit == 1;
    for (std::size_t i = 0; i < raw.size(); ++i)
        BtmPoints_.X[i] = wavelength && i < s->Wavelengths.size() ? s->Wavelengths[i] : static_cast<double>(i);
    chart.SetSeriesData(SeriesBtmData, BtmPoints_.X, raw);
}

void TFrameDisplay::ClearMainChart() { MainChart().ClearAllSeries(); }

void TFrameDisplay::TBClearClick() { ClearMainChart(); }

void TFrameDisplay::HideBtmChartLegend() {
    if (BtmChart().IsLegendVisible()) BtmChart().SetLegendVisible(false);
}

// ---- Pixel modes, series, titles and axes -------------------------------------------

void TFrameDisplay::SetupMainChartSeries() {
    Chart &chart = MainChart();
    BtmChart().SetSeriesActive(SeriesBtmData, true);
    BtmChart().SetSeriesActive(SeriesBtmFit, false);
    const TPixelModeSetting &p = G_.PixelModeSetting;
    const bool pixelTitles = p.Mode >= 4;
    for (int i = 0; i < MainSeriesCount; ++i) {
        const QString title = QStringLiteral("S%1").arg(i + 1);
        chart.SetSeriesTitle(i, pixelTitles ? title + u':' + QString::number(p.Pixels[static_cast<std::size_t>(i)])
                                            : title);
        int active = 3; // P1..P3 and P0
        if (p.Mode == 0 && WavCalib_->AutoFill()) active = 1;
        if (p.Mode == 4 || p.Mode == 5) active = MainSeriesCount;
        if (p.Mode == 6 || p.Mode == 7) active = 1;
        chart.SetSeriesActive(i, i < active);
    }
    chart.SetLegendVisible(p.Mode == 4 || p.Mode == 5);
    Post_(WM_UPDATE_CURSOR_MENU, 0);
}

void TFrameDisplay::ApplyPixelMode() {
    AllowRefreshReport();
    ClearMainChart();
    SetupMainChartSeries();
    UpdateChartTitles();
    ResetMainChartZoom();
    UpdateUnitButton();
    UpdateCIECheckBox();
    UpdatePixelModePane();
    for (int line = 0; line < Chart::ColorLineCount; ++line) MainChart().SetColorLineActive(line, false);
}

void TFrameDisplay::UpdatePixelModePane() {
    Pane("PaneMode").setText(QStringLiteral("P%1").arg(G_.PixelModeSetting.Mode));
}

void TFrameDisplay::UpdateChartTitles() {
    const std::string &title = G_.ChartSetting.ChartTitle;
    MainChart().SetTitle(QString::fromStdString(MainChartTitle(title, DisplayKind_, G_.PixelModeSetting)));
    BtmChart().SetTitle(QString::fromStdString(BtmChartTitle(title)));
}

namespace {

void ApplyXAxis(Chart &Target, const TChartSetting &Setting) {
    if (Setting.XUnit == 0) Target.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Pixel"));
    if (Setting.XUnit == 1) Target.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Wavelength(nm)"));
    if (Setting.XAxisMode == 1)
        Target.SetAxisFixed(ChartAxis::Bottom, Setting.XMin, Setting.XMax);
    else
        Target.SetAxisAutomatic(ChartAxis::Bottom);
}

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
    setting.YUnit = DisplayKind_ == dkAbsIrradiance && s && s->AICCalPara.Valid ? 1 : 0;
    const QString title =
        setting.YUnit == 1 ? FromView(kv::IrradianceUnitName(s->AICCalPara.UnitIndex)) : QStringLiteral("Rel");
    ApplyYAxis(MainChart(), setting, title);
}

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
    if (!colors) return;
    MainChart().ApplyColorSet(*colors);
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

void TFrameDisplay::ResetMainChartZoom() {
    UpdateMainChartXAxis(false);
    UpdateMainChartYAxis();
    MainChart().ResetZoom();
}

void TFrameDisplay::TBResetClick() { ResetMainChartZoom(); }

// ---- Cursor, zoom and pan ------------------------------------------------------------

void TFrameDisplay::TBZoomInClick() { MainChart().ZoomIn(); }
void TFrameDisplay::TBZoomOutClick() { MainChart().ZoomOut(); }
void TFrameDisplay::BtnChartUpClick() { MainChart().ScrollUp(RapidFireCount_); }
void TFrameDisplay::BtnChartDownClick() { MainChart().ScrollDown(RapidFireCount_); }
void TFrameDisplay::BtnChartLeftClick() { MainChart().ScrollLeft(RapidFireCount_); }
void TFrameDisplay::BtnChartRightClick() { MainChart().ScrollRight(RapidFireCount_); }
void TFrameDisplay::BtnChartExpandLeftClick() { MainChart().ExpandLeft(RapidFireCount_); }
void TFrameDisplay::BtnChartExpandRightClick() { MainChart().ExpandRight(RapidFireCount_); }

void TFrameDisplay::BtnChartLeftMouseDown() {
    if (TimerRapidFire_->isActive()) return;
    RapidFireCount_ = 0;
    TimerRapidFire_->start();
}

void TFrameDisplay::BtnChartLeftMouseUp() {
    TimerRapidFire_->stop();
    RapidFireCount_ = 0;
}

void TFrameDisplay::TimerRapidFireTimer() { ++RapidFireCount_; }

void TFrameDisplay::MainChartCursorChange(double X, double Y, QPoint Mouse) {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const std::uint8_t unit = G_.ChartSetting.XUnit;
    Pane("PaneCursor")
        .setText(QString::fromStdString(CursorPaneText(G_.PixelModeSetting.Mode, unit, s->WavCalPara, X, Y)));
    Chart &chart = MainChart();
    if (!chart.IsAnnotationActive()) return;
    chart.SetAnnotationText(QString::fromStdString(CursorAnnotationText(unit, X, Y)));
    chart.SetAnnotationTopLeft({Mouse.x() + 2, Mouse.y() - chart.AnnotationSize().height() - 2});
}

void TFrameDisplay::MainChartColorLineDragLine(int Line, double X) {
    if (PixelP7_ && PixelP7_->isVisible()) PixelP7_->ShowDraggedWavelength(Line, X);
}

void TFrameDisplay::SetPixelP7(TFrmPixelP7 *Window) { PixelP7_ = Window; }

void TFrameDisplay::TBUnitClick() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    if (!s->WavCalPara.Valid) {
        G_.ChartSetting.XUnit = 0;
        G_.ChartSetting1.XUnit = 0;
        return;
    }
    G_.ChartSetting.XUnit = G_.ChartSetting.XUnit == 1 ? 0 : 1;
    G_.ChartSetting1.XUnit = G_.ChartSetting1.XUnit == 1 ? 0 : 1;
    ResetMainChartZoom();
    UpdateBtmChartAxes();
    UpdateMainChartSpectra();
    UpdateBtmChartSeries();
}

// ---- Views, indicators and enabling helpers ----------------------------------------

void TFrameDisplay::ViewToggled(int Item, bool Checked) {
    if (!Checked || Item == DisplayKind_) return;
    const TSpectrometer *s = Spectrometer();
    const auto refusal = s ? ViewRefusal(Item, s->RefValid, s->DarkValid) : std::nullopt;
    if (!s || refusal) {
        const QSignalBlocker blocker(ViewItems_);
        ViewItems_->button(DisplayKind_)->setChecked(true);
        if (refusal) Ctx_.Messages.Information(*refusal);
        return;
    }
    AllowRefreshReport();
    DisplayKind_ = Item;
    G_.ChartSetting.YUnit = Item == dkAbsIrradiance ? 1 : 0;
    UpdateChartTitles();
    if (IsTimedPixelMode(G_.PixelModeSetting.Mode)) return;
    ResetMainChartZoom();
    UpdateMainChartSpectra();
    if (s->CIEFlag) UpdateCIEPage();
}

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

void TFrameDisplay::UpdateRefIndicator(std::uint8_t Select) {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    if (s->RefValid) {
        ShowFlag(Pane("PanelRefFile"), QStringLiteral("Ref ON"), true);
        if (Select == 1) SelectView(dkReference);
    } else {
        ShowFlag(Pane("PanelRefFile"), QStringLiteral("No Ref"), false);
    }
    UpdateDataGrid(2);
}

void TFrameDisplay::UpdateDarkIndicator(std::uint8_t Select) {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    if (s->DarkValid) {
        ShowFlag(Pane("PanelDrkFile"), QStringLiteral("Drk ON"), true);
        if (Select == 1) SelectView(dkDark);
    } else {
        ShowFlag(Pane("PanelDrkFile"), QStringLiteral("No Drk"), false);
    }
    UpdateDataGrid(3);
}

void TFrameDisplay::UpdateUnitButton() {
    const TSpectrometer *s = Spectrometer();
    Ui_->TBUnit->setEnabled(s && s->WavCalPara.Valid && !IsTimedPixelMode(G_.PixelModeSetting.Mode));
}

bool TFrameDisplay::IsUnitButtonEnabled() const { return Ui_->TBUnit->isEnabled(); }

void TFrameDisplay::UpdateCIECheckBox() {
    TSpectrometer *s = Spectrometer();
    const bool allowed = s && s->WavCalPara.Valid && !IsTimedPixelMode(G_.PixelModeSetting.Mode);
    QCheckBox &box = *CameraCtrl().Controls().CheckBoxCIE;
    box.setEnabled(allowed);
    if (allowed || !s) return;
    s->SetCIEFlag(false);
    box.setChecked(false); // the box says what the flag is
}

void TFrameDisplay::UpdateETCCheckBox() {
    const TSpectrometer *s = Spectrometer();
    if (s) CameraCtrl().Controls().CheckboxETC->setEnabled(s->ETCCalPara.Valid);
}

void TFrameDisplay::UpdateAbsIrradOption() {
    if (const TSpectrometer *s = Spectrometer()) SetViewItemEnabled(dkAbsIrradiance, s->AICCalPara.Valid);
}

// ---- Pages and side panel ----------------------------------------------------------

void TFrameDisplay::ShowPage(TDisplayPage Target) {
    Ui_->PgCtrlMain->setCurrentWidget(Target == TDisplayPage::Table ? Ui_->TabShtTable : Ui_->TabShtGraph);
    if (Target != TDisplayPage::Table)
        Ui_->PgCtrlGraph->setCurrentWidget(Target == TDisplayPage::CIE ? Ui_->TabShtCIE : Ui_->TabShtData);
}

TDisplayPage TFrameDisplay::Page() const {
    if (Ui_->PgCtrlMain->currentWidget() == Ui_->TabShtTable) return TDisplayPage::Table;
    return Ui_->PgCtrlGraph->currentWidget() == Ui_->TabShtCIE ? TDisplayPage::CIE : TDisplayPage::Graph;
}

void TFrameDisplay::PgCtrlCtrlTabClick() {
    if (Ui_->PgCtrlCtrl->currentWidget() == Ui_->TabWavCalib) {
        std::string_view refusal;
        if (G_.PixelModeSetting.Mode != 0)
            refusal = "Current PixelMode is not P0, Wav.Calib is only supported in P0 Mode";
        else if (G_.ChartSetting.XUnit != 0)
            refusal = "Please Change X Unit to Pixel, Wav.Calib is only supported in pixel mode.";
        if (!refusal.empty()) {
            Ctx_.Messages.Information(refusal);
            const QSignalBlocker blocker(Ui_->PgCtrlCtrl);
            Ui_->PgCtrlCtrl->setCurrentWidget(Ui_->TabControl);
        }
    }
    const bool calibrating = Ui_->PgCtrlCtrl->currentWidget() == Ui_->TabWavCalib;
    Post_(WM_SET_CURSOR_MENU_AUTOCHECK, calibrating ? 1 : 0);
    if (!calibrating) WavCalib_->ClearAutoFill();
}

void TFrameDisplay::CheckBoxViewBtmChartClick(bool Checked) { Ui_->BtmChart->setVisible(Checked); }

// ---- Wavelength calibration -------------------------------------------------------

void TFrameDisplay::SetWavCalibSetEditor(QDialog *Editor) { WavCalib_->SetSetEditor(Editor); }

void TFrameDisplay::ShowWavCalibFit(const TWavCalibPlot &Plot) {
    if (!Ui_->CheckBoxViewBtmChart->isChecked()) Ui_->CheckBoxViewBtmChart->setChecked(true);
    Chart &chart = BtmChart();
    chart.SetAxisAutomatic(ChartAxis::Left);
    chart.SetAxisFixed(ChartAxis::Bottom, 0, Plot.PixelCount - 1);
    chart.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Pixel"));
    chart.SetLegendVisible(true);
    chart.SetSeriesActive(SeriesBtmData, true);
    chart.SetSeriesData(SeriesBtmData, Plot.PointX, Plot.PointY);
    chart.SetSeriesActive(SeriesBtmFit, true);
    chart.SetSeriesData(SeriesBtmFit, Plot.CurveX, Plot.CurveY);
}

// ---- Data table and CIE page -------------------------------------------------------

void TFrameDisplay::SetupDataGrid() {
    // The model reads the spectrometer object, which the main window makes
    // before the frame and frees after it. Cells are formatted only as the
    // view paints them, so thousands of rows cost no more than a screenful.
    GridModel_ = new TDataTableModel(Spectrometer(), this);
    TFixedColumnTableView &grid = *Ui_->GridData;
    grid.verticalHeader()->hide();
    const QFontMetrics metrics = grid.fontMetrics();
    grid.verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    grid.horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("-0.000000E-00")) + 8);
    grid.setModel(GridModel_);
    grid.setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("Pixel 0000")) + 8);

    auto *popup = new QMenu(&grid);
    popup->setObjectName(QStringLiteral("PopupGridData"));
    QAction *copy = popup->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("GridDataCopytoClipbrd"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid.addAction(copy);
    Bind(copy, &QAction::triggered, &TFrameDisplay::GridDataCopytoClipbrdClick);
    connect(&grid, &QWidget::customContextMenuRequested, popup,
            [popup, &grid](QPoint At) { popup->popup(grid.viewport()->mapToGlobal(At)); });
}

void TFrameDisplay::InitDataGrid() { GridModel_->InitDataGrid(); }

void TFrameDisplay::UpdateDataGrid(std::uint8_t Scope) {
    if (Spectrometer()) GridModel_->UpdateDataGrid(Scope, G_.SeriesIndex);
}

void TFrameDisplay::GridDataCopytoClipbrdClick() {
    const QModelIndexList selection = Ui_->GridData->selectionModel()->selectedIndexes();
    if (selection.isEmpty()) return;
    QGuiApplication::clipboard()->setText(GridModel_->CopyText(selection));
}

void TFrameDisplay::LoadChromaticityCharts() {
    Series1931Coord_ = SetupChromaticityChart(*Ui_->Chart1931, 0, 0.8, 1, QStringLiteral("Series1931Coord"));
    Series1976Coord_ = SetupChromaticityChart(*Ui_->Chart1976, 2, 0.64, 2, QStringLiteral("Series1976Coord"));
    Ui_->Chart1931->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("x"));
    Ui_->Chart1931->SetAxisTitle(ChartAxis::Left, QStringLiteral("y"));
    Ui_->Chart1976->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("u'"));
    Ui_->Chart1976->SetAxisTitle(ChartAxis::Left, QStringLiteral("v'"));
}

void TFrameDisplay::SetupCIEPage() {
    // The values on the colours of a tooltip.
    QPalette palette = Ui_->MemoCIEInfo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    Ui_->MemoCIEInfo->setPalette(palette);
    Chart &spectrum = *Ui_->ChartSpectrum;
    SeriesSpectrum_ = spectrum.AddSeries(QStringLiteral("SeriesSpectrum"));
    spectrum.SetTitle(QStringLiteral("Relative Spectrum"));
    spectrum.SetLegendVisible(false);
    spectrum.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Wavelength(nm)"));
    spectrum.SetAxisFixed(ChartAxis::Bottom, kv::ColorGridFirstWavelength,
                          kv::ColorGridFirstWavelength + kv::ColorGridSize - 1);
}

void TFrameDisplay::UpdateCIEPage() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    QPlainTextEdit &memo = *Ui_->MemoCIEInfo;
    // Refreshes come many times a second: the lines the user scrolled to stay in sight.
    const int scrolled = memo.verticalScrollBar()->value();
    memo.clear();
    Ui_->ChartSpectrum->ClearSeries(SeriesSpectrum_);
    const QString point = QLocale().decimalPoint();
    const TCIEPageContent page = BuildCIEPage(*s, DisplayKind_, point.size() == 1 ? point[0].toLatin1() : '.');
    QStringList lines;
    for (const std::string &line : page.MemoLines) lines << QString::fromStdString(line);
    memo.setPlainText(lines.join(u'\n'));
    memo.verticalScrollBar()->setValue(scrolled);
    Ui_->ChartSpectrum->SetSeriesData(SeriesSpectrum_, page.SpectrumX, page.SpectrumY);
    const auto mark = [](Chart &Target, int Series, std::pair<double, double> At) {
        Target.ClearSeries(Series);
        Target.AppendPoint(Series, At.first, At.second);
    };
    mark(*Ui_->Chart1931, Series1931Coord_, page.Point1931);
    mark(*Ui_->Chart1976, Series1976Coord_, page.Point1976);
}

void TFrameDisplay::PlaceCIECharts() {
    const QSize area = Ui_->PanelCIECharts->size();
    // The diagrams as large as the width allows, leaving the spectrum at
    // least a third of the height.
    const int side = std::max(0, std::min(area.width() / 2, area.height() * 2 / 3));
    const int left = (area.width() - 2 * side) / 2;
    Ui_->Chart1931->setGeometry(left, 0, side, side);
    Ui_->Chart1976->setGeometry(left + side, 0, side, side);
    Ui_->ChartSpectrum->setGeometry(0, side, area.width(), area.height() - side);
}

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
    if (!s || MainChart().PointCount(0) == 0) return;
    const kv::TDisplayData &series = s->Series[0];
    const kv::T1DRealArray *source = nullptr;
    const char *title = nullptr;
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

// ---- Camera-control panel ----------------------------------------------------------

void TFrameDisplay::BindCameraControls() {
    TFrameCameraCtrl &panel = CameraCtrl();
    Ui::TFrameCameraCtrl &c = panel.Controls();
    Bind(c.ComboBoxMaxExposureTime, &QComboBox::currentIndexChanged, &TFrameDisplay::ComboBoxMaxExposureTimeChange);
    Bind(c.TrackBarExposureTime, &QSlider::valueChanged, &TFrameDisplay::TrackBarExposureTimeChanging);
    c.edtExpTime->installEventFilter(this);
    Bind(c.SpinEditFrameAverageCount, &QSpinBox::valueChanged, &TFrameDisplay::SpinEditFrameAverageCountChange);
    Bind(c.CheckboxDC, &QCheckBox::toggled, &TFrameDisplay::CheckboxDCClick);
    Bind(c.CheckboxETC, &QCheckBox::toggled, &TFrameDisplay::CheckboxETCClick);
    Bind(c.CheckboxRRc, &QCheckBox::toggled, &TFrameDisplay::CheckboxRRcClick);
    Bind(c.CheckBoxCIE, &QCheckBox::toggled, &TFrameDisplay::CheckBoxCIEClick);
    Bind(&panel.GroupWorkMode(), &QButtonGroup::idClicked, &TFrameDisplay::GroupWorkModeClick);
    Bind(c.sbtnSoftTrigger, &QToolButton::clicked, &TFrameDisplay::SoftTriggerClick);
    // Shown in the display: the RRC box and the soft black level stay hidden.
    c.CheckboxRRc->hide();
    c.spedtSoftBlackLevel->hide();
}

void TFrameDisplay::LoadCameraControls() {
    TSpectrometer *s = Spectrometer();
    if (!s) return;
    Ui::TFrameCameraCtrl &c = CameraCtrl().Controls();
    {
        const QSignalBlocker blocker(&CameraCtrl().GroupWorkMode());
        if (QAbstractButton *item = CameraCtrl().GroupWorkMode().button(s->WorkMode)) item->setChecked(true);
    }
    const TRangeChoice range = RangeForExposure(s->Exposure);
    if (range.CutTo > 0) s->SetExposureTime(range.CutTo);
    {
        const QSignalBlocker blocker(c.ComboBoxMaxExposureTime);
        c.ComboBoxMaxExposureTime->setCurrentIndex(range.Item);
    }
    ComboBoxMaxExposureTimeChange();
    {
        const QSignalBlocker blocker(c.SpinEditFrameAverageCount);
        c.SpinEditFrameAverageCount->setValue(s->AverageCount);
    }
    c.CheckboxDC->setChecked(s->AutoDark);
    c.CheckboxETC->setChecked(s->ETCStatus);
    c.CheckboxRRc->setChecked(s->RRCStatus);
    c.CheckBoxCIE->setChecked(s->CIEFlag);
}

void TFrameDisplay::SetExposureEdit(double Milliseconds) {
    const std::int32_t minExp = Spectrometer() ? Spectrometer()->MinExposureTime : 0;
    CameraCtrl().Controls().edtExpTime->setText(QString::fromStdString(ExposureBoxText(Milliseconds, minExp)));
}

void TFrameDisplay::ComboBoxMaxExposureTimeChange() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    Ui::TFrameCameraCtrl &c = CameraCtrl().Controls();
    const TExposureRange r =
        ExposureRangeFor(c.ComboBoxMaxExposureTime->currentIndex(), s->MinExposureTime, s->Exposure);
    // Loading the range posts no exposure.
    const QSignalBlocker blocker(c.TrackBarExposureTime);
    c.TrackBarExposureTime->setMaximum(r.TrackMax);
    c.TrackBarExposureTime->setTickInterval(r.TickStep);
    c.TrackBarExposureTime->setPageStep(r.TickStep);
    c.TrackBarExposureTime->setValue(r.Position);
    ExposureMinMs_ = r.EditMinMs;
    ExposureMaxMs_ = r.EditMaxMs;
    SetExposureEdit(r.EditMs);
}

void TFrameDisplay::TrackBarExposureTimeChanging(int Position) {
    const TSpectrometer *s = Spectrometer();
    if (!s || Position <= 0) return;
    const std::int32_t value = Position * ExposureUnit(s->MinExposureTime);
    G_.PendingPara.Kind = 0;
    G_.PendingPara.Value = value;
    G_.PendingPara.Changed = true;
    SetExposureEdit(value / 1000.0);
}

bool TFrameDisplay::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == Ui_->PanelCIECharts && Event->type() == QEvent::Resize) PlaceCIECharts();
    if (Watched == CameraCtrl().Controls().edtExpTime && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const QString text = key->text();
        // Keys without a character (arrows, Home, ...) move the caret.
        if (!text.isEmpty() && !ExposureKeyAllowed(text.front().unicode())) return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ExposureEntered();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFrameDisplay::ExposureEntered() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    Ui::TFrameCameraCtrl &c = CameraCtrl().Controls();
    const auto typed =
        TypedExposure(c.edtExpTime->text().toStdString(), ExposureMinMs_, ExposureMaxMs_, s->MinExposureTime);
    if (!typed) {
        SetExposureEdit(s->Exposure / 1000.0); // not a number: the exposure as it is
        return;
    }
    SetExposureEdit(typed->Ms);
    if (typed->Us == s->Exposure) return;
    G_.PendingPara.Kind = 0;
    G_.PendingPara.Value = typed->Us;
    G_.PendingPara.Changed = true;
    const QSignalBlocker blocker(c.TrackBarExposureTime);
    c.TrackBarExposureTime->setValue(
        static_cast<int>(std::nearbyint(static_cast<double>(typed->Us) / ExposureUnit(s->MinExposureTime))));
}

void TFrameDisplay::SpinEditFrameAverageCountChange(int Value) {
    if (TSpectrometer *s = Spectrometer()) s->SetAverageFrameNum(Value);
}

void TFrameDisplay::ShowCompensation(QLabel &Target, const char *What, bool On) {
    ShowFlag(Target, QStringLiteral("%1:%2").arg(QLatin1String(What), On ? "ON" : "OFF"), On);
}

void TFrameDisplay::CheckboxDCClick(bool Checked) {
    TSpectrometer *s = Spectrometer();
    if (!s) return;
    const bool taken = s->SetAutoDarkStatus(Checked) == 1;
    ShowCompensation(Pane("PaneDrkFlag"), "DC", taken && Checked);
    if (!taken) CameraCtrl().Controls().CheckboxDC->setChecked(false);
}

void TFrameDisplay::CheckboxETCClick(bool Checked) {
    TSpectrometer *s = Spectrometer();
    if (!s) return;
    const bool taken = s->SetETCStatus(Checked) == 1;
    ShowCompensation(Pane("PaneETCFlag"), "ETC", taken && Checked);
    if (!taken) CameraCtrl().Controls().CheckboxETC->setChecked(false);
}

void TFrameDisplay::CheckboxRRcClick(bool Checked) {
    if (TSpectrometer *s = Spectrometer()) s->SetRRCStatus(Checked);
}

void TFrameDisplay::CheckBoxCIEClick(bool Checked) {
    TSpectrometer *s = Spectrometer();
    if (s && s->SetCIEFlag(Checked) != 1) CameraCtrl().Controls().CheckBoxCIE->setChecked(false);
}

void TFrameDisplay::GroupWorkModeClick(int Item) {
    if (TSpectrometer *s = Spectrometer()) s->SetWorkMode(static_cast<std::uint8_t>(Item));
}

void TFrameDisplay::SoftTriggerClick() {
    if (TSpectrometer *s = Spectrometer()) s->SetSoftTrigger();
}

} // namespace lumeris
