// The camera-control panel: exposure, averaging, corrections, the CIE flag,
// work mode and the soft trigger. It reads the spectrometer object of G and
// calls its setters; exposures wait in G's pending parameter for the
// parameter timer. A right-click with Ctrl and Alt on the work mode shows or
// hides the soft-trigger button.
#pragma once

#include <QWidget>

#include <memory>

class QButtonGroup;

namespace Ui {
class TFrameCameraCtrl;
}

namespace lumeris {

struct AppGlobals;
class TSpectrometer;

class TFrameCameraCtrl final : public QWidget {
    Q_OBJECT

  public:
    explicit TFrameCameraCtrl(AppGlobals &G, QWidget *Parent = nullptr);
    ~TFrameCameraCtrl() override;

    // The spectrometer's settings into the controls; an exposure above the
    // largest range is cut to it.
    void LoadCameraControls();
    void SetExposureEdit(double Milliseconds);
    // The track bar and the box show the exposure the spectrometer took,
    // which may differ from the one asked for (the device's limits and
    // steps); a range too small for it gives way to the one that holds it.
    void ShowExposureInForce();
    // The CIE box is allowed with wavelengths outside the timed pixel modes;
    // where it is not, the flag is cleared.
    void UpdateCIECheckBox();
    void UpdateETCCheckBox();

    // The work-mode radio group: item 0 "Normal", 1 "Ext.Trig".
    QButtonGroup &GroupWorkMode() const { return *WorkMode_; }

    // A right button press with exactly Ctrl and Alt held shows or hides
    // the soft-trigger button.
    void GroupWorkModeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);

  signals:
    // Dark compensation (DC) and ETC as the device took them.
    void darkCompensationShown(bool On);
    void etcShown(bool On);
    // A failure to show the user, once the current callback has returned.
    void errorRaised(const QString &Message);

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    TSpectrometer *Spectrometer() const;
    template <class Sender, class Signal, class Handler> void Bind(Sender *From, Signal Event, Handler Method);

    void ComboBoxMaxExposureTimeChange();
    void TrackBarExposureTimeChanging(int Position);
    void ExposureEntered();
    void SpinEditFrameAverageCountChange(int Value);
    void CheckboxDCClick(bool Checked);
    void CheckboxETCClick(bool Checked);
    void CheckboxRRcClick(bool Checked);
    void CheckBoxCIEClick(bool Checked);
    void GroupWorkModeClick(int Item, bool Checked);
    void SoftTriggerClick();

    AppGlobals &G_;
    std::unique_ptr<Ui::TFrameCameraCtrl> Ui_;
    QButtonGroup *WorkMode_;
    // The exposure box's range, in milliseconds.
    double ExposureMinMs_ = 0;
    double ExposureMaxMs_ = 0;
};

} // namespace lumeris
