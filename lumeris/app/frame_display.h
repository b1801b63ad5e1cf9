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
#include "display_logic.h"
#include "kv_records.h"
#include "smooth_session.h"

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
class TFrameCameraCtrl;
class TSpectrometer;

// The pages the main window's view buttons switch between.
enum class TDisplayPage { Graph, Table, CIE };

class TFrameDisplay final : public QWidget, public ISmoothDataReceiver {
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

    // ---- The data table and the CIE page: filled by their own code.
    void InitDataGrid();
    void UpdateDataGrid(std::uint8_t Scope);
    void UpdateCIEPage();
    void LoadChromaticityCharts();

    // ---- For the chart settings dialog.
    void UpdateChartTitles();
    void UpdateMainChartXAxis(bool Redraw);
    void UpdateMainChartYAxis();
    void ApplyMainChartColors();
    void UpdateBtmChartXAxis(bool Redraw);
    void UpdateBtmChartYAxis();
    void ApplyBtmChartColors();
    void ResetMainChartZoom();

    // Smoothed data of series 0 (the smoothing window's apply command):
    // kinds 0, 1 and 4..7; anything else, or no data, changes nothing.
    void ReplaceData(const kv::T1DRealArray &Data, int Kind) override;

    // ---- The camera-control panel.
    void LoadCameraControls();
    void SetExposureEdit(double Milliseconds);

    // ---- Handlers of the frame's controls.
    void TBClearClick();
    void TBSmoothClick();
    void TBUnitClick();
    void TBResetClick();
    void PgCtrlCtrlTabClick();
    void CheckBoxViewBtmChartClick(bool Checked);

    Chart &MainChart() const;
    Chart &BtmChart() const;
    TFrameCameraCtrl &CameraCtrl() const;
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
    template <class Sender, class Signal, class Handler>
    void Bind(Sender *From, Signal Event, Handler Method);
    void CreateStatusPanes();
    void BindCameraControls();
    void SetupMainChartSeries();
    void UpdateMainChart();
    void UpdateMainChartSpectra();
    void UpdateBtmChartSeries();
    void UpdateStatusPanes(const TSpectrometerFrameProperty &Prop);
    void ViewToggled(int Item, bool Checked);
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
    bool AutoFill_ = false; // the calibration table's picking mode
    bool RefreshFailed_ = false;
    // The exposure box's range, in milliseconds.
    double ExposureMinMs_ = 0;
    double ExposureMaxMs_ = 0;
    std::array<ChartPoints, 3> Points_;
    ChartPoints BtmPoints_;
};

} // namespace lumeris
