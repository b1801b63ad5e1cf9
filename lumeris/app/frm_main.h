// The main window: binds device 1 of the spectrometer library at creation,
// or runs in the no-device state (load-only menu, help toolbar) when there
// is none; frees the device, the forms, the settings and the spectrometer
// object in that order when it closes.
#pragma once

#include "app_context.h"
#include "grab_controller.h"
#include "timeline_controller.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QToolBar;

namespace Ui {
class TFrmMain;
}

namespace lumeris {

struct AppGlobals;
class TAboutBox;
class TDMInvisual;
class TFrameDisplay;
class TFileCommands;
class QtFileDialogs;
class TFrmDataSmooth;
class TFormRefDarkSetup;
class TFrmCIESetting;
class TFrmComment;
class TGPIOForm;
class TFormPixelMonitor;
class TFrmPixelP7;
class TFrmSettingChart;
class TFrmTimeLine;
class QtTimeLineDialogs;
class TFrmWavCalibSetup;
class TDataViewers;
class TFrmAIC;
class TFrmETC;
class TFrmETLinearTest;
class TFrmWavCalViewer;
class TFrmETCCalCoeffViewer;
class TFrmAICCalCoeffViewer;

class TFrmMain final : public QMainWindow, private IGrabView, private ITimeLineDisplay {
    Q_OBJECT

  public:
    // Runs the whole start-up (FormCreate) on G; Ctx must outlive the window.
    TFrmMain(const AppContext &Ctx, AppGlobals &G, QWidget *Parent = nullptr);
    ~TFrmMain() override;

    // The box that "About..." shows; the program block makes it after the window.
    void SetAboutBox(TAboutBox *Box);
    TDMInvisual *DMInvisual() const { return DMInvisual_.get(); }
    // The display frame; null without a device and once the window closed.
    TFrameDisplay *FrameDisplay() const { return FrameDisplay_.get(); }
    // Acquisition: the tools set their measurement requests here.
    GrabController &Grab() { return Grab_; }

    // From the library's callbacks (device_hookers.h).
    void SDKMessage(std::int32_t MsgType, std::int32_t Param2);
    void USBDeviceError(std::int32_t Code);
    void DeviceFrame(std::int32_t FrameType, std::int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                     TFrameArrayRecord *const *Frames, std::int32_t FramesHigh);
    // Shows Text in an error box once control is back in the event loop.
    void QueueError(std::string Text) noexcept;

    // A data viewer window of its own for a spectrum data file; a file that
    // cannot be read is reported.
    void OpenDataFile(const QString &FileName);
    TDataViewers &DataViewers() const { return *Viewers_; }

    // Commands.
    void MainMenuFileExitClick();
    void MainMenuHelpDocClick();
    void MainMenuHelpAboutClick();
    void MainMenuSetupSmoothClick();
    void MainMenuSetupPixelMonitorClick();
    void MainMenuSetupChartClick();
    void TBtnChartSettingClick();
    // The graph report of the main chart, the colour report of the CIE page,
    // and the print button, which prints the report of the page shown.
    void MainMenuFilePrintClick();
    void MainMenuFilePrintCIEClick();
    void TBtnPrintClick();
    void TBtnHelpClick();
    // The calibration tools and the coefficient viewers.
    void MainMenuToolETCClick();
    void MainMenuToolAICClick();
    void MainMenuViewETLinearTestClick();
    void MainMenuViewWavCalClick();
    void MainMenuViewETCClick();
    void MainMenuViewAICClick();
    void TBtnCommentClick();
    void MainMenuSetupRefDrkClick();
    void MainMenuSetupCIEClick();

    // Acquisition (the grab toolbar, and the tools that wait on frames).
    void StartGrab();
    void UpdateGrabButtons();
    void TBtnGrabOnceClick();
    void TBtnGrabOverLayClick();
    void TBtnGrabContinueClick();
    void TBtnGrabRefClick();
    void TBtnGrabDrkClick();
    void TBtnGrabPixelModeTimeClick();
    void TBtnGrabTimeLineClick();
    // The 50 ms and 1000 ms timers.
    void AllowGuiUpdate();
    void ApplyPendingDeviceParameter();

    // The view toolbar: the display's graph, table and CIE pages.
    void TBtnViewGraphClick();
    void TBtnViewTableClick();
    void TBtnViewCIEGraphClick();

    // The main chart's cursor (all need the display frame). SetCursorVisible
    // shows it on the first active series, and leaves it off when no series
    // is active; SelectCursorSeries puts it on main-chart series Index.
    void SetCursorVisible(bool On);
    void SelectCursorSeries(int Index);
    void SetCursorSnap(bool On);
    void ShowCursorInfo(bool On);
    void UpdateCursorSeriesMenu();
    // "Series 1" .. "Series 6" (Position 0..5), after its check has changed.
    void MainMenuViewCursorSeriesClick(int Position);

    // The reference and dark indicators of the display frame; Select also
    // shows that spectrum.
    void ShowRefStatus(bool Select) override;
    void ShowDarkStatus(bool Select) override;

  signals:
    // An application message has been handled; tests wait on it.
    void appMessageHandled(unsigned Msg, qintptr WParam);
    // A frame of the device has gone through the dispatch.
    void frameDispatched(qint32 TimeStamp, qint32 ExposureTime);

  protected:
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    // Spectrum data files dropped on the window open in viewers; other files
    // are ignored.
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    // No pop-up menu over the toolbar area: Qt's own would let the user show
    // the hidden debug toolbar and the toolbars of the device state.
    QMenu *createPopupMenu() override { return nullptr; }

  private:
    void CreateStatusPanes();
    void MarkNotAvailableYet();
    void FormCreate();
    void InitSpectrometerDevice();
    void LoadRefDarkOnStart();
    void InitGrabState();
    void CreateSubForms();
    void BindMenuHandlers();
    void BindToolbarItem(const char *Item, QToolBar *Bar);
    void CreateFileCommands();
    void BindFileCommands();
    void BindCursorCommands();
    // A click on a cursor-series item: its check follows the auto-check rule,
    // then MainMenuViewCursorSeriesClick.
    void CursorSeriesItemClick(int Position);
    std::array<QAction *, 6> CursorSeriesItems() const;
    QComboBox &CursorSeriesCombo() const;
    bool AskYesNo(std::string_view Text);
    void UpdateToolbars();
    void ShowDeviceIdentity();
    void FormShow();
    void FormCloseQuery();
    void HandleAppMessage(unsigned Msg, std::intptr_t WParam);
    void BindGrabButtons();
    // After the pixel mode changed: a running grab stops and the grab mode
    // follows the pixel mode.
    void GrabModeFromPixelMode();
    void FrmPixelP7Closed();
    // The print items follow the page the display shows.
    void UpdatePrintItems();

    // What the acquisition shows (IGrabView).
    bool HasDisplay() const override;
    void ClearMainChart() override;
    void UpdateBtmChartAxes() override;
    void HideBtmChartLegend() override;
    void RefreshDisplay(const TSpectrometerFrameProperty *Prop) override;
    std::int32_t DisplayKind() const override;
    void ShowGrabButtons(const TGrabButtons &Buttons) override;
    void ShowFrameRate(const std::string &Text) override;
    void ShowRTInfo(const std::string &Text) override;
    // What the time line shows on the main chart (ITimeLineDisplay; its
    // ClearMainChart is the acquisition's).
    void ShowOnMainChart(const std::string &Title, std::span<const double> X, std::span<const double> Y,
                         bool XIsWavelength) override;

    // Runs a command; a failure is shown to the user.
    template <class F> void Guarded(F &&Command);
    void Bind(QAction *Item, void (TFrmMain::*Command)());
    // Enables an item that a later version's note disabled and binds it.
    template <class F> void BindCommand(QAction *Item, F Command);

    AppContext Ctx_;
    AppGlobals &G;
    std::unique_ptr<Ui::TFrmMain> Ui_;
    QLabel *StatusPaneSpectrometerNum = nullptr;
    QLabel *StatusPaneSpectrometerID = nullptr;
    QLabel *StatusPaneSpectrometerModuleNo = nullptr;
    QLabel *StatusPaneRTInfo = nullptr;
    QLabel *StatusPaneTest2 = nullptr;
    GrabController Grab_;
    std::unique_ptr<TDMInvisual> DMInvisual_;
    std::unique_ptr<TFrameDisplay> FrameDisplay_;
    // The tool forms of the device state, made once and freed at close.
    std::unique_ptr<TFrmComment> FrmComment_;
    std::unique_ptr<TGPIOForm> GPIOForm_;
    std::unique_ptr<TFormRefDarkSetup> FormRefDarkSetup_;
    std::unique_ptr<TFrmCIESetting> FrmCIESetting_;
    std::unique_ptr<QtFileDialogs> FileDialogs_;
    std::unique_ptr<TFileCommands> FileCommands_;
    std::unique_ptr<TDataViewers> Viewers_;         // their windows belong to the main window
    std::unique_ptr<TFrmDataSmooth> FrmDataSmooth_; // with a device only
    std::unique_ptr<TFormPixelMonitor> FormPixelMonitor_;
    std::unique_ptr<TFrmPixelP7> FrmPixelP7_;
    std::unique_ptr<TFrmSettingChart> FrmSettingChart_;
    std::unique_ptr<QtTimeLineDialogs> TimeLineDialogs_;
    std::unique_ptr<TFrmTimeLine> FrmTimeLine_;           // with a device only
    std::unique_ptr<TFrmWavCalibSetup> FrmWavCalibSetup_; // with a device only
    // The calibration tools, with a device only.
    std::unique_ptr<TFrmETC> FrmETC_;
    std::unique_ptr<TFrmAIC> FrmAIC_;
    std::unique_ptr<TFrmWavCalViewer> FrmWavCalViewer_;
    std::unique_ptr<TFrmETCCalCoeffViewer> FrmETCCalCoeffViewer_;
    std::unique_ptr<TFrmAICCalCoeffViewer> FrmAICCalCoeffViewer_;
    std::unique_ptr<TFrmETLinearTest> FrmETLinearTest_;
    QPointer<TAboutBox> AboutBox_;
    // The cursor-series items check and uncheck themselves when clicked,
    // except while the display's wavelength-calibration sheet is shown.
    bool CursorMenuAutoCheck_ = true;
    bool DeviceOpen_ = false; // InitDevice was called and not undone yet
    bool Shown_ = false;
    bool Closed_ = false;
};

} // namespace lumeris
