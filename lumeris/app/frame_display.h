// The display frame: the whole client area of the main window. It shows the
// spectrometer object's spectra on the main and bottom charts with the view
// selector and the chart buttons, and holds the forms of its other parts:
// the status panes, the camera-control panel, the data table and CIE pages
// and the wavelength-calibration tab. It reads the spectrometer object and
// calls its setters; it never talks to the spectrometer library itself.
// Everything runs on the GUI thread.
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

namespace Ui {
class TFrameDisplay;
}

namespace lumeris {

struct AppGlobals;
class Chart;
class TChartButtons;
class TCIESheet;
class TDataTableSheet;
class TDeviceStatusPanes;
class TFrameCameraCtrl;
class TFrameWavCalib;
class TFrmPixelP7;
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
    // The camera panel and the exposure pane show the spectrometer's
    // exposure, after a change that the device may have cut.
    void ShowExposureInForce();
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
    // The same while the CIE page shows and the colour values are on; the
    // page is not rebuilt for frames nobody sees.
    void UpdateShownCIEPage();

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

    // ---- The main chart's cursor, zoom and pan.
    TChartButtons &ChartButtons() const { return *ChartButtons_; }
    // The cursor at X, Y (the mouse at Mouse): PaneCursor, the chart's
    // readout, and the annotation when it is on.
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
    // Whether the side panel shows its control sheet (not the calibration tab).
    bool IsControlSheetShown() const;
    void CheckBoxViewBtmChartClick(bool Checked);
    void PgCtrlGraphPageChange();

    Chart &MainChart() const override;
    Chart &BtmChart() const override;
    TFrameCameraCtrl &CameraCtrl() const { return *CameraCtrl_; }
    TDeviceStatusPanes &StatusPanes() const { return *Panes_; }
    TDataTableSheet &DataTable() const { return *DataTable_; }
    TCIESheet &CIESheet() const { return *CIESheet_; }
    // The "Wav.Calib" tab; its "Cal.Set" button shows Editor.
    TFrameWavCalib &WavCalib() const { return *WavCalib_; }
    void SetWavCalibSetEditor(QDialog *Editor);
    // The status pane of that object name (see TDeviceStatusPanes).
    QLabel &Pane(const char *Name) const;

  signals:
    // A refresh has drawn (or failed); tests count them.
    void refreshed();
    // A failure to show the user, once the current callback has returned.
    void errorRaised(const QString &Message);

  private:
    TSpectrometer *Spectrometer() const;
    // Connects a control's signal to a handler; a failure inside the handler
    // is reported (errorRaised) instead of leaving it through the event loop.
    template <class Sender, class Signal, class Handler> void Bind(Sender *From, Signal Event, Handler Method);
    void CreateViewItems();
    void CreatePages();
    void SetupMainChartSeries();
    void UpdateMainChart();
    void UpdateMainChartSpectra();
    void UpdateBtmChartSeries();
    void PlaceColorLines();
    void ViewToggled(int Item, bool Checked);
    // A wavelength fit on the bottom chart, until the next refresh.
    void ShowWavCalibFit(const TWavCalibPlot &Plot);
    void AllowRefreshReport() { RefreshFailed_ = false; }

    AppContext Ctx_;
    AppGlobals &G_;
    MessagePoster Post_;
    std::unique_ptr<Ui::TFrameDisplay> Ui_;
    std::unique_ptr<TDeviceStatusPanes> Panes_;
    QButtonGroup *ViewItems_;
    std::int32_t DisplayKind_ = dkCalibrated;
    // Child widgets.
    TFrameCameraCtrl *CameraCtrl_;
    TFrameWavCalib *WavCalib_;
    TDataTableSheet *DataTable_ = nullptr;
    TCIESheet *CIESheet_ = nullptr;
    bool RefreshFailed_ = false;
    TChartButtons *ChartButtons_ = nullptr; // child object
    QPointer<TFrmPixelP7> PixelP7_;
    std::array<ChartPoints, 3> Points_;
    ChartPoints BtmPoints_;
};

} // namespace lumeris
