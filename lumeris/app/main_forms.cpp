/*
 * Creates the tool windows of the device state together and keeps them for reuse, so a click shows
 * an existing form instead of building one. The constructor also wires them to the display and the
 * acquisition through plain pointers, which makes the order of creation and of freeing matter.
 * Commands run a form through Dialogs.Exec and act on its result, except for the linearity test
 * and the P7 window, which stay open beside the main window. A change of pixel mode stops the
 * grab, sets the new grab mode, then updates the buttons and the display.
 */
#include "main_forms.h"

#include "app_globals.h"
#include "display_logic.h"
#include "form_pixel_monitor.h"
#include "form_ref_dark_setup.h"
#include "frame_display.h"
#include "frame_wav_calib.h"
#include "frm_aic.h"
#include "frm_aic_cal_coeff_viewer.h"
#include "frm_cie_setting.h"
#include "frm_comment.h"
#include "frm_data_smooth.h"
#include "frm_et_linear_test.h"
#include "frm_etc.h"
#include "frm_etc_cal_coeff_viewer.h"
#include "frm_pixel_p7.h"
#include "frm_setting_chart.h"
#include "frm_time_line.h"
#include "frm_wav_cal_viewer.h"
#include "frm_wav_calib_setup.h"
#include "gpio_form.h"
#include "grab_controller.h"
#include "guarded_call.h"
#include "qt_seams.h"
#include "spectrometer.h"
#include "timeline_controller.h"
#include "wavelength_sets.h"

#include <QWidget>

#include <initializer_list>

namespace lumeris {

TMainForms::TMainForms(const Surroundings &S) : S_(S) {
    const AppContext &ctx = S.Ctx;
    AppGlobals &g = S.G;
    QWidget *window = &S.Window;
    TSpectrometer *s = g.Spectrometer.get();
    // Starts with a fresh set of comments, dropping an earlier one. TBtnCommentClick does nothing
    // while this optional is empty.
    g.Comments.emplace();
    FrmComment_ = std::make_unique<TFrmComment>(window);
    GPIOForm_ = std::make_unique<TGPIOForm>(*s, window);
    FormRefDarkSetup_ = std::make_unique<TFormRefDarkSetup>(ctx, S.Files, *s, g.RefDrkFileCtrl, g.DataPath, window);
    FrmCIESetting_ = std::make_unique<TFrmCIESetting>(ctx, s, window);
    FrmDataSmooth_ = std::make_unique<TFrmDataSmooth>(g.SmoothSetting, window);
    FormPixelMonitor_ = std::make_unique<TFormPixelMonitor>(ctx.Messages, s, g.PixelModeSetting, window);
    FrmPixelP7_ = std::make_unique<TFrmPixelP7>(s, g.PixelModeSetting, window);
    // The form is the context of its own connection, so the handler cannot be called once the form
    // is freed.
    QObject::connect(FrmPixelP7_.get(), &TFrmPixelP7::closed, FrmPixelP7_.get(),
                     [this] { RunGuarded(S_.Ctx.Messages, [&] { FrmPixelP7Closed(); }); });
    S.Display.SetPixelP7(FrmPixelP7_.get());
    FrmSettingChart_ = std::make_unique<TFrmSettingChart>(
        ctx.Messages, &S.Display,
        TChartSettingRecords{&g.ChartSetting, &g.ChartSetting1, &g.CustomColorSet, &g.CustomColorSet1}, window);
    // The dialogs and the form need each other: the form takes the dialogs by reference, so they
    // are made first and told their window once the form exists.
    TimeLineDialogs_ = std::make_unique<QtTimeLineDialogs>(ctx.Dialogs, S.Files);
    FrmTimeLine_ = std::make_unique<TFrmTimeLine>(
        g, S.Grab, TimeLineFormContext{ctx.Quellan, ctx.Messages, *TimeLineDialogs_, &S.TimeLineDisplay}, window);
    TimeLineDialogs_->SetWindow(FrmTimeLine_.get());
    FrmWavCalibSetup_ =
        std::make_unique<TFrmWavCalibSetup>(g.AppDataPath / WavelengthSetsFileName, ctx.Messages, S.AskYesNo, window);
    S.Display.SetWavCalibSetEditor(FrmWavCalibSetup_.get());
    FrmETC_ = std::make_unique<TFrmETC>(ctx, s, S.Grab, S.Files, g.DataPath, window);
    FrmAIC_ = std::make_unique<TFrmAIC>(ctx, s, S.Grab, S.Files, window);
    // The wizard only borrows the GPIO form that the menu command also opens; ownership stays
    // here.
    FrmAIC_->SetGPIOForm(GPIOForm_.get());
    FrmWavCalViewer_ = std::make_unique<TFrmWavCalViewer>(ctx, s, window);
    S.Display.WavCalib().SetCoefficientViewer(FrmWavCalViewer_.get());
    FrmETCCalCoeffViewer_ = std::make_unique<TFrmETCCalCoeffViewer>(ctx, s, S.Files, g.DataPath, window);
    FrmAICCalCoeffViewer_ = std::make_unique<TFrmAICCalCoeffViewer>(ctx, s, S.Files, g.DataPath, window);
    FrmETLinearTest_ = std::make_unique<TFrmETLinearTest>(ctx, s, S.Grab, S.Files, g.DataPath, window);
    // The tools that wait on frames.
    auto &requesters = S.Grab.Requesters;
    // These are addresses inside the forms, and the callback reaches a form too, so replacing one
    // of these forms would mean setting its entries again.
    requesters.ETC = &FrmETC_->Request();
    requesters.AIC = &FrmAIC_->Request();
    requesters.Linearity = &FrmETLinearTest_->Request();
    requesters.ProcessLinearityMeasurement = [this] { FrmETLinearTest_->ProcessMeasurement(); };
}

// No frame reaches a tool while it is freed.
TMainForms::~TMainForms() {
    S_.Grab.Requesters = {};
    S_.Display.WavCalib().SetCoefficientViewer(nullptr);
    S_.Display.SetWavCalibSetEditor(nullptr);
    // First: while open over the AIC wizard it is the wizard's child.
    GPIOForm_.reset();
    // Freeing the wizard first would delete a GPIO form that is its child at that moment, and
    // GPIOForm_ would then delete it a second time.
    FrmAICCalCoeffViewer_.reset();
    FrmETCCalCoeffViewer_.reset();
    FrmWavCalViewer_.reset();
    FrmAIC_.reset();
    FrmETC_.reset();
    FrmETLinearTest_.reset();
    FrmCIESetting_.reset();
    FormRefDarkSetup_.reset();
    FrmComment_.reset();
    FrmSettingChart_.reset();
    FrmPixelP7_.reset();
    FormPixelMonitor_.reset();
    // TimeLineDialogs_ is not reset in this body, so the dialogs outlive the form that refers to
    // them.
    FrmTimeLine_.reset();
    FrmDataSmooth_.reset();
    FrmWavCalibSetup_.reset();
}

// Must run while all the forms exist, as the pointers are not tested for null. Closing the P7
// window can run FrmPixelP7Closed, which uses the grab controller and the display, so those must
// be alive too.
void TMainForms::CloseOpenForms() {
    // The GPIO dialog first: it may be open over the AIC wizard.
    const std::initializer_list<QWidget *> forms{GPIOForm_.get(),
                                                 FrmETC_.get(),
                                                 FrmAIC_.get(),
                                                 FrmETLinearTest_.get(),
                                                 FrmTimeLine_.get(),
                                                 FrmPixelP7_.get(),
                                                 FormPixelMonitor_.get(),
                                                 FrmWavCalViewer_.get(),
                                                 FrmETCCalCoeffViewer_.get(),
                                                 FrmAICCalCoeffViewer_.get(),
                                                 FrmCIESetting_.get(),
                                                 FormRefDarkSetup_.get(),
                                                 FrmComment_.get(),
                                                 FrmSettingChart_.get(),
                                                 FrmDataSmooth_.get(),
                                                 FrmWavCalibSetup_.get()};
    for (QWidget *form : forms)
        if (form->isVisible()) form->close();
}

// The caption names the device when there is one: ModuleNo "A1" and SerialNo "7" give "Korvane
// Spectrometer:A1_7". The edited lines are stored only on result 1; any other way out leaves the
// comments as they were.
void TMainForms::TBtnCommentClick() {
    AppGlobals &g = S_.G;
    if (!g.Comments) return;
    std::string caption = "Korvane Spectrometer";
    if (const TSpectrometer *s = g.Spectrometer.get()) caption += ":" + s->ModuleNo + "_" + s->SerialNo;
    FrmComment_->setWindowTitle(QString::fromStdString(caption));
    FrmComment_->ShowLines(*g.Comments, true);
    if (S_.Ctx.Dialogs.Exec(*FrmComment_) == 1) *g.Comments = FrmComment_->Lines();
}

void TMainForms::MainMenuSetupRefDrkClick() { S_.Ctx.Dialogs.Exec(*FormRefDarkSetup_); }

// Recalculates only when the dialog was accepted and the spectrometer reports a changed setting.
// CalcCIE comes before the refresh, so the redraw shows the new values; the null argument means
// that no new frame comes with it.
void TMainForms::MainMenuSetupCIEClick() {
    if (S_.Ctx.Dialogs.Exec(*FrmCIESetting_) != 1) return;
    TSpectrometer *s = S_.G.Spectrometer.get();
    if (!s || !s->CIESettingChanged) return;
    s->CalcCIE(dkAllColour);
    S_.Display.RefreshDisplay(nullptr);
}

void TMainForms::MainMenuSetupSmoothClick() { S_.Ctx.Dialogs.Exec(*FrmDataSmooth_); }

void TMainForms::MainMenuSetupGPIOClick() { ExecOver(S_.Ctx.Dialogs, *GPIOForm_, S_.Window); }

// OK and P7 both take over the pixel mode and stop a running grab; any other result keeps the grab
// mode. The buttons and the display are updated in every case, and only P7 goes on to the colour
// lines and its own window.
void TMainForms::MainMenuSetupPixelMonitorClick() {
    const int result = S_.Ctx.Dialogs.Exec(*FormPixelMonitor_);
    if (result == PixelModeResultOK || result == PixelModeResultP7) GrabModeFromPixelMode();
    if (result == PixelModeResultP7) {
        // Set before ApplyPixelMode and ShowColorLines, so that both run with these axis settings
        // in place.
        S_.G.ChartSetting.XUnit = 1;
        S_.G.ChartSetting.XAxisMode = 0;
    }
    S_.Grab.UpdateGrabButtons();
    S_.Display.ApplyPixelMode();
    if (result != PixelModeResultP7) return;
    S_.Display.ShowColorLines();
    FrmPixelP7_->show();
    FrmPixelP7_->raise();
}

void TMainForms::MainMenuSetupChartClick() { S_.Ctx.Dialogs.Exec(*FrmSettingChart_); }

// RefuseIfDeviceLost returns nothing to test, so it can stop this command only by throwing. The
// main chart is cleared after both checks, so a refused time line leaves the spectrum on screen.
void TMainForms::TBtnGrabTimeLineClick() {
    if (!S_.G.Spectrometer) return;
    S_.Grab.RefuseIfDeviceLost();
    if (const auto refusal = PrepareTimeLineGrab(S_.G.TimeLineCtrl, S_.Display.DisplayKind())) {
        S_.Ctx.Messages.Information(*refusal);
        return;
    }
    S_.Display.ClearMainChart();
    S_.Ctx.Dialogs.Exec(*FrmTimeLine_);
}

// The grab is stopped before the mode changes, so no running grab sees its mode switched halfway.
// Callers must update the grab buttons and the display afterwards.
void TMainForms::GrabModeFromPixelMode() {
    S_.Grab.StopRunningGrab();
    S_.G.GrabMode = GrabModeForPixelMode(S_.G.PixelModeSetting.Mode);
}

// The P7 window is not run through Exec and gives no result, so its closing is the moment to read
// the pixel mode again. The steps and their order match those in MainMenuSetupPixelMonitorClick.
void TMainForms::FrmPixelP7Closed() {
    GrabModeFromPixelMode();
    S_.Grab.UpdateGrabButtons();
    S_.Display.ApplyPixelMode();
}

// The wizards measure at exposures of their own and leave the last one set.
void TMainForms::MainMenuToolETCClick() {
    S_.Ctx.Dialogs.Exec(*FrmETC_);
    S_.Display.ShowExposureInForce();
}

void TMainForms::MainMenuToolAICClick() {
    S_.Ctx.Dialogs.Exec(*FrmAIC_);
    S_.Display.ShowExposureInForce();
}

// Does not wait for the form, so the main window stays usable during the test. When the form is
// already open, show changes nothing and the other two calls bring it to the front.
void TMainForms::MainMenuViewETLinearTestClick() {
    FrmETLinearTest_->show();
    FrmETLinearTest_->raise();
    FrmETLinearTest_->activateWindow();
}

// The result of the three coefficient viewers is ignored, and nothing on the display or the grab
// buttons is refreshed after them.
void TMainForms::MainMenuViewWavCalClick() { S_.Ctx.Dialogs.Exec(*FrmWavCalViewer_); }

void TMainForms::MainMenuViewETCClick() { S_.Ctx.Dialogs.Exec(*FrmETCCalCoeffViewer_); }

void TMainForms::MainMenuViewAICClick() { S_.Ctx.Dialogs.Exec(*FrmAICCalCoeffViewer_); }

} // namespace lumeris
