// The tool forms of the main window's device state: made once with the
// display frame, each run by its menu item or button, and freed (calibration
// tools and viewers first) before the display frame when the window closes.
#pragma once

#include "app_context.h"

#include <functional>
#include <memory>
#include <string_view>

class QWidget;

namespace lumeris {

struct AppGlobals;
class GrabController;
class IFileDialogs;
class ITimeLineDisplay;
class QtTimeLineDialogs;
class TFormPixelMonitor;
class TFormRefDarkSetup;
class TFrameDisplay;
class TFrmAIC;
class TFrmAICCalCoeffViewer;
class TFrmCIESetting;
class TFrmComment;
class TFrmDataSmooth;
class TFrmETC;
class TFrmETCCalCoeffViewer;
class TFrmETLinearTest;
class TFrmPixelP7;
class TFrmSettingChart;
class TFrmTimeLine;
class TFrmWavCalViewer;
class TFrmWavCalibSetup;
class TGPIOForm;

class TMainForms {
  public:
    struct Surroundings {
        const AppContext &Ctx;
        AppGlobals &G; // with its spectrometer object
        GrabController &Grab;
        IFileDialogs &Files;
        TFrameDisplay &Display;
        QWidget &Window; // the forms' parent
        ITimeLineDisplay &TimeLineDisplay;
        // A yes/no question; true for yes.
        std::function<bool(std::string_view)> AskYesNo;
    };
    explicit TMainForms(const Surroundings &S);
    ~TMainForms();
    TMainForms(const TMainForms &) = delete;
    TMainForms &operator=(const TMainForms &) = delete;

    // Closes every form still open as the user's close does, so that a
    // wizard gives back the settings it measures with before they are saved.
    void CloseOpenForms();

    // The user's comment lines, edited under the device's name.
    void TBtnCommentClick();
    void MainMenuSetupRefDrkClick();
    // New colour settings recompute the colour values of the current data.
    void MainMenuSetupCIEClick();
    void MainMenuSetupSmoothClick();
    // The GPIO dialog: a bench's shutter or lamp on the spectrometer's lines.
    void MainMenuSetupGPIOClick();
    // The pixel-mode editor. Its P7 answer switches the main chart to
    // wavelengths and shows the P7 window with the colour lines to drag.
    void MainMenuSetupPixelMonitorClick();
    void MainMenuSetupChartClick();
    // The time line window, unless the view shown is the dark or reference.
    void TBtnGrabTimeLineClick();
    // The calibration tools and the coefficient viewers; the linearity test
    // is a window of its own beside the main window.
    void MainMenuToolETCClick();
    void MainMenuToolAICClick();
    void MainMenuViewETLinearTestClick();
    void MainMenuViewWavCalClick();
    void MainMenuViewETCClick();
    void MainMenuViewAICClick();

  private:
    // After the pixel mode changed: a running grab stops and the grab mode
    // follows the pixel mode.
    void GrabModeFromPixelMode();
    void FrmPixelP7Closed();

    Surroundings S_;
    std::unique_ptr<TFrmComment> FrmComment_;
    std::unique_ptr<TGPIOForm> GPIOForm_; // made and freed with the window
    std::unique_ptr<TFormRefDarkSetup> FormRefDarkSetup_;
    std::unique_ptr<TFrmCIESetting> FrmCIESetting_;
    std::unique_ptr<TFrmDataSmooth> FrmDataSmooth_;
    std::unique_ptr<TFormPixelMonitor> FormPixelMonitor_;
    std::unique_ptr<TFrmPixelP7> FrmPixelP7_;
    std::unique_ptr<TFrmSettingChart> FrmSettingChart_;
    std::unique_ptr<QtTimeLineDialogs> TimeLineDialogs_;
    std::unique_ptr<TFrmTimeLine> FrmTimeLine_;
    std::unique_ptr<TFrmWavCalibSetup> FrmWavCalibSetup_;
    std::unique_ptr<TFrmETC> FrmETC_;
    std::unique_ptr<TFrmAIC> FrmAIC_;
    std::unique_ptr<TFrmWavCalViewer> FrmWavCalViewer_;
    std::unique_ptr<TFrmETCCalCoeffViewer> FrmETCCalCoeffViewer_;
    std::unique_ptr<TFrmAICCalCoeffViewer> FrmAICCalCoeffViewer_;
    std::unique_ptr<TFrmETLinearTest> FrmETLinearTest_;
};

} // namespace lumeris
