// The P7 companion: the two wavelengths of pixel mode P7 and the operation
// between their values. Modeless and on top; the user types the wavelengths
// or drags the main chart's two colour lines, which the display frame
// writes in here while the window shows.
#pragma once

#include "app_records.h"
#include "form_pixel_monitor.h"

#include <QDialog>

#include <memory>

class QButtonGroup;

namespace Ui {
class TFrmPixelP7;
}

namespace lumeris {

class TSpectrometer;

class TFrmPixelP7 final : public QDialog {
    Q_OBJECT
  public:
    // Spectrometer and Setting must outlive the window.
    TFrmPixelP7(const TSpectrometer *Spectrometer, TPixelModeSetting &Setting, QWidget *Parent = nullptr);
    ~TFrmPixelP7() override;

    void SetWarningSink(WarningSink Sink) { Warn_ = std::move(Sink); }

    // Colour line 0 dragged to X goes into the first wavelength, line 1 into
    // the second, with six significant digits.
    void ShowDraggedWavelength(int Line, double X);

    // Every way of closing ends here; closed() follows.
    void done(int Result) override;

  signals:
    // The window has closed, accepted or not: the mode may have changed.
    void closed();

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void BtnDialogClickOk();

    const TSpectrometer *Spectrometer_;
    TPixelModeSetting &Setting_;
    std::unique_ptr<Ui::TFrmPixelP7> Ui_;
    QButtonGroup *CalcModes_;
    WarningSink Warn_ = ShowWarningBox;
};

} // namespace lumeris
