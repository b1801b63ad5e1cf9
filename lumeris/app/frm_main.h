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
#include <functional>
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
class TCursorCommands;
class TDMInvisual;
class TFrameDisplay;
class TFileCommands;
class QtFileDialogs;
class TDataViewers;
class TMainForms;
class TViewCommands;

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
    // An error box, or an information box when not Error, once the event
    // loop runs.
    void QueueMessage(std::string Text, bool Error) noexcept;

    // A data viewer window of its own for a spectrum data file; a file that
    // cannot be read is reported.
    void OpenDataFile(const QString &FileName);
    TDataViewers &DataViewers() const { return *Viewers_; }

    // Commands.
    void MainMenuFileExitClick();
    void MainMenuHelpDocClick();
    void MainMenuHelpAboutClick();
    void TBtnHelpClick();
    // The tool forms of the device state; null without the display frame.
    TMainForms *Forms() const { return Forms_.get(); }

    // Acquisition (the grab toolbar, and the tools that wait on frames).
    void StartGrab();
    void UpdateGrabButtons();
    void TBtnGrabOnceClick();
    void TBtnGrabOverLayClick();
    void TBtnGrabContinueClick();
    void TBtnGrabRefClick();
    void TBtnGrabDrkClick();
    void TBtnGrabPixelModeTimeClick();
    // The 50 ms and 1000 ms timers.
    void AllowGuiUpdate();
    void ApplyPendingDeviceParameter();

    // The main chart's cursor commands; null without the display frame.
    TCursorCommands *CursorCommands() const { return Cursor_.get(); }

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
    void GiveToolbarShortcuts();
    void FormCreate();
    void CreateSubForms();
    void BindMenuHandlers();
    void BindToolbarItem(const char *Item, QToolBar *Bar);
    void CreateFileCommands();
    void BindFileCommands();
    bool AskYesNo(std::string_view Text);
    void UpdateToolbars();
    void ShowDeviceIdentity();
    void FormShow();
    void FitFrameToScreen();
    void MoveFrameWithin(QPoint At, const QRect &Area);
    void FormCloseQuery();
    void HandleAppMessage(unsigned Msg, std::intptr_t WParam);
    void BindGrabButtons();
    void BindFormCommands();
    void BindViewCommands();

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
    void Guarded(const std::function<void()> &Command);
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
    QComboBox *CursorSeries_ = nullptr; // on the chart toolbar
    std::unique_ptr<TCursorCommands> Cursor_;
    std::unique_ptr<TViewCommands> Views_;
    std::unique_ptr<TMainForms> Forms_;
    std::unique_ptr<QtFileDialogs> FileDialogs_;
    QString ReportFolder_; // where the last report's PDF went
    std::unique_ptr<TFileCommands> FileCommands_;
    std::unique_ptr<TDataViewers> Viewers_; // their windows belong to the main window
    QPointer<TAboutBox> AboutBox_;
    bool DeviceOpen_ = false; // InitDevice was called and not undone yet
    bool Shown_ = false;
    bool FrameFitted_ = false; // fitted with the window manager's frame
    bool Closed_ = false;
};

} // namespace lumeris
