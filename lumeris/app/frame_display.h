// The display frame: the whole client area of the main window. It shows the
// spectrometer object's spectra on the main and bottom charts, carries the
// acquisition's status panes with the reference and dark indicators, the
// view selector, the chart buttons and the camera-control panel, and the
// pages of the data table, the CIE charts and the wavelength calibration.
// It reads the spectrometer object and calls its setters; it never talks
// to the spectrometer library itself. Everything runs on the GUI thread.
#pragma once

#include "app_context.h"
#include "app_messages.h"
#include "chart_settings_view.h"
#include "display_logic.h"
#include "kv_records.h"
#include "smooth_session.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QButtonGroup;
class QLabel;
class QTimer;

namespace Ui {
class TFrameDisplay;
}

namespace lumeris {

struct AppGlobals;
class Chart;
class TFrameCameraCtrl;
class TFrameWavCalib;
class TFrmPixelP7;
class TDataTableModel;
class TSpectrometer;
struct TWavCalibPlot;

// The pages the main window's view buttons switch between.
enum class TDisplayPage { Graph, Table, CIE };

class TFrameDisplay final : public QWidget, public ISmoothDataReceiver, public IChartSettingsView {
    Q_OBJECT

  public:
    // Works on G's spectrometer (none: every operation that needs it does
    // nothing) and settings; messages go through Ctx, application messages
    // to the main window through Post.
    TFrameDisplay(const AppContext &Ctx, AppGlobals &G, MessagePoster Post, QWidget *Parent = nullptr);
    ~TFrameDisplay() override;

    // ---- Called by the acquisition and the main window.
    // Draws the spectrometer's current data; Prop, when given, fills the
    // status panes. A failure is reported once (errorRaised) until the
    // pixel mode, the view or the chart settings change.
    void RefreshDisplay(const TSpectrometerFrameProperty *Prop);
    void ApplyPixelMode();
    // Both colour lines on, at the P7 wavelengths (or 30 % and 60 % of the
    // wavelength span), for the user to drag.
    void ShowColorLines();
    void ClearMainChart();
    void UpdateBtmChartAxes();
    void HideBtmChartLegend();
    std::int32_t DisplayKind() const { return DisplayKind_; }

    void UpdateRefIndicator(std::uint8_t Select);
    void UpdateDarkIndicator(std::uint8_t Select);
    void UpdateUnitButton();
    void UpdateCIECheckBox();
    void UpdateETCCheckBox();
    void UpdateAbsIrradOption();
    void UpdatePixelModePane();

    // The main window's view buttons.
    void ShowPage(TDisplayPage Page);
    TDisplayPage Page() const;
    void SetViewItemEnabled(int Item, bool Enabled);
    bool IsViewItemEnabled(int Item) const;
    // Selects a view item as the user would; a refused item stays unselected.
    void SelectView(int Item);

    // ---- The data table and the CIE page.
    // The pixel count or the wavelengths changed: every row anew.
    void InitDataGrid();
    // Scope 0: every data column; 1: the columns of the current overlay
    // series; 2: the reference column; 3: the dark column.
    void UpdateDataGrid(std::uint8_t Scope);
    // The colour results of the current view: text, relative spectrum and
    // the markers on both chromaticity diagrams.
    void UpdateCIEPage();
    // The diagrams under the CIE charts; once, at creation.
    void LoadChromaticityCharts();
    // "Copy" of the table's pop-up menu and Ctrl+C: the selection as
    // tab-separated text on the clipboard.
    void GridDataCopytoClipbrdClick();

    // ---- For the chart settings dialog.
    void UpdateChartTitles() override;
    void UpdateMainChartXAxis(bool Redraw) override;
    void UpdateMainChartYAxis() override;
    void ApplyMainChartColors() override;
    void UpdateBtmChartXAxis(bool Redraw) override;
    void UpdateBtmChartYAxis() override;
    void ApplyBtmChartColors() override;
    bool IsUnitButtonEnabled() const override;
    void ResetMainChartZoom();

    // Smoothed data of series 0 (the smoothing window's apply command):
    // kinds 0, 1 and 4..7; anything else, or no data, changes nothing.
    void ReplaceData(const kv::T1DRealArray &Data, int Kind) override;

    // ---- The camera-control panel.
    void LoadCameraControls();
    void SetExposureEdit(double Milliseconds);

    // ---- The main chart's cursor, zoom and pan.
    void TBZoomInClick();
    void TBZoomOutClick();
    // The six pan and expand buttons repeat while held (the first repeat
    // after 400 ms, then every 100 ms); their steps grow with the
    // acceleration count, which TimerRapidFire raises every second of the
    // press.
    void BtnChartUpClick();
    void BtnChartDownClick();
    void BtnChartLeftClick();
    void BtnChartRightClick();
    void BtnChartExpandLeftClick();
    void BtnChartExpandRightClick();
    void BtnChartLeftMouseDown();
    void BtnChartLeftMouseUp();
    void TimerRapidFireTimer();
    std::int32_t RapidFireCount() const { return RapidFireCount_; }
    // The cursor at X, Y (the mouse at Mouse): PaneCursor, and the
    // annotation when it is on.
    void MainChartCursorChange(double X, double Y, QPoint Mouse);
    // Colour line 0 or 1 dragged to X: into the P7 window while it shows.
    void MainChartColorLineDragLine(int Line, double X);
    // The P7 window the colour lines write into; the main window owns it.
    void SetPixelP7(TFrmPixelP7 *Window);

    // ---- Handlers of the frame's controls.
    void TBClearClick();
    void TBSmoothClick();
    void TBUnitClick();
    void TBResetClick();
    void PgCtrlCtrlTabClick();
    void CheckBoxViewBtmChartClick(bool Checked);
    void PgCtrlGraphPageChange();

    Chart &MainChart() const override;
    Chart &BtmChart() const override;
    TFrameCameraCtrl &CameraCtrl() const;
    // The "Wav.Calib" tab; its "Cal.Set" button shows Editor.
    TFrameWavCalib &WavCalib() const { return *WavCalib_; }
    void SetWavCalibSetEditor(QDialog *Editor);
    QLabel &Pane(const char *Name) const;

  signals:
    // A refresh has drawn (or failed); tests count them.
    void refreshed();
    // A failure to show the user, once the current callback has returned.
    void errorRaised(const QString &Message);

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    TSpectrometer *Spectrometer() const;
    // Connects a control's signal to a handler; a failure inside the handler
    // is reported (errorRaised) instead of leaving it through the event loop.
    template <class Sender, class Signal, class Handler> void Bind(Sender *From, Signal Event, Handler Method);
    void CreateStatusPanes();
    void SetupDataGrid();
    void SetupCIEPage();
    // Two square diagrams side by side above the spectrum.
    void PlaceCIECharts();
    void BindChartNavigation();
    void BindCameraControls();
    void SetupMainChartSeries();
    void UpdateMainChart();
    void UpdateMainChartSpectra();
    void UpdateBtmChartSeries();
    void PlaceColorLines();
    void UpdateStatusPanes(const TSpectrometerFrameProperty &Prop);
    void ViewToggled(int Item, bool Checked);
    // A wavelength fit on the bottom chart, until the next refresh.
    void ShowWavCalibFit(const TWavCalibPlot &Plot);
    void AllowRefreshReport() { RefreshFailed_ = false; }

    // Camera-control handlers.
    void ComboBoxMaxExposureTimeChange();
    void TrackBarExposureTimeChanging(int Position);
    void ExposureEntered();
    void SpinEditFrameAverageCountChange(int Value);
    void CheckboxDCClick(bool Checked);
    void CheckboxETCClick(bool Checked);
    void CheckboxRRcClick(bool Checked);
    void CheckBoxCIEClick(bool Checked);
    void GroupWorkModeClick(int Item);
    void SoftTriggerClick();
    // "<what>:ON" in red when the device took On, else "<what>:OFF".
    void ShowCompensation(QLabel &Pane, const char *What, bool On);

    AppContext Ctx_;
    AppGlobals &G_;
    MessagePoster Post_;
    std::unique_ptr<Ui::TFrameDisplay> Ui_;
    QButtonGroup *ViewItems_;
    std::int32_t DisplayKind_ = dkCalibrated;
    TFrameWavCalib *WavCalib_; // child widget
    bool RefreshFailed_ = false;
    // The exposure box's range, in milliseconds.
    double ExposureMinMs_ = 0;
    double ExposureMaxMs_ = 0;
    QTimer *TimerRapidFire_;
    std::int32_t RapidFireCount_ = 0;
    QPointer<TFrmPixelP7> PixelP7_;
    std::array<ChartPoints, 3> Points_;
    TDataTableModel *GridModel_ = nullptr; // child object
    int Series1931Coord_ = 0;
    int Series1976Coord_ = 0;
    int SeriesSpectrum_ = 0;
    ChartPoints BtmPoints_;
};

} // namespace lumeris
