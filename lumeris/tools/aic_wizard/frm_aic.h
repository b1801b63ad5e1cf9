// The AIC calibration wizard's window ("Absolute Irradiance Calibration"):
// shows the wizard (aic_wizard.h) and forwards the user's actions to it.
// Made once by the main window and shown modally; its measurement request
// is the one the frame dispatch fills for the AIC wizard, and its lamp
// tables come from the text-table library. The dark steps open the GPIO
// dialog, where a bench's shutter in front of the lamp is closed and opened
// again without leaving the wizard.
#pragma once

#include "aic_wizard.h"
#include "app_context.h"
#include "cx_lamp_tables.h"
#include "qt_timer.h"

#include <QDialog>

#include <array>
#include <memory>

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace Ui {
class TFrmAIC;
}

namespace lumeris {

class TSpectrometer;

class TFrmAIC final : public QDialog, private IAicWizardView {
    Q_OBJECT

  public:
    // Spectrometer may be null (the window then says so and closes when
    // shown); Ctx, Grab and Files must outlive the window.
    TFrmAIC(const AppContext &Ctx, TSpectrometer *Spectrometer, IMeasureGrab &Grab, IFileDialogs &Files,
            QWidget *Parent = nullptr);
    ~TFrmAIC() override;

    // The request that the frame dispatch fills (TMeasureRequesters::AIC).
    TMeasureRequest &Request() { return Wizard_.Request; }
    TAicWizard &Wizard() { return Wizard_; }
    const TAicWizard &Wizard() const { return Wizard_; }
    // The application's GPIO dialog, which the dark steps open; none (or
    // null) leaves their GPIO buttons disabled. It must outlive the window.
    void SetGPIOForm(QDialog *Form);

    // Ends the dialog; the wizard gives the acquisition settings back.
    void done(int Result) override;

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    // The controls of one lamp's steps.
    struct LampControls {
        QGroupBox *Group;
        QLabel *Range;
        QPushButton *Load, *Fit, *SetET, *Raw, *Dark, *GPIO, *Calc;
        QSpinBox *Degree, *Delay, *Box;
        QDoubleSpinBox *ET;
        QToolButton *Smooth, *UnSmooth;
        QPlainTextEdit *Memo;
    };
    // A lamp's chart series and what they and its memo show.
    struct LampShown {
        int SeriesTable = 0, SeriesMeasured = 0, SeriesFit = 0;
        std::vector<std::string> Report;
        TChartPoints Table, Measured, Fit;
    };

    // IAicWizardView
    void WizardChanged() override;

    void SetupChart();
    void BindLamp(int Lamp);
    void ShowLamp(int Lamp);
    void ShowGrid();
    void ShowUnit();
    void RGLightSourceClick();
    void EditJointWavelengthChange();
    void TakeJointWavelength();
    template <class F> void Guarded(F &&Command);

    AppContext Ctx_;
    std::unique_ptr<Ui::TFrmAIC> Ui_;
    QtTimer Timer; // the one timer of every wait
    CxLampTableSource Tables_;
    TAicWizard Wizard_;
    std::array<LampControls, 2> Lamps_;
    std::array<LampShown, 2> Shown_;
    std::vector<TLampPoint> GridPoints_;
    QDialog *GPIOForm_ = nullptr;
    bool Filling_ = false; // the controls are being written, not edited
};

} // namespace lumeris
