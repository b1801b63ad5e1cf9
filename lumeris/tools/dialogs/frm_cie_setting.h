// The colour-computation settings of the spectrometer object: standard
// observer, the illuminant of the L*a*b* values, and the wavelength ranges
// of the %T/R and absolute-irradiance colour values.
#pragma once

#include "app_context.h"
#include "cie_settings.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;

namespace Ui {
class TFrmCIESetting;
}

namespace lumeris {

class TSpectrometer;

class TFrmCIESetting final : public QDialog {
    Q_OBJECT

  public:
    // Spectrometer may be null: the dialog then changes nothing.
    TFrmCIESetting(const AppContext &Ctx, TSpectrometer *Spectrometer, QWidget *Parent = nullptr);
    ~TFrmCIESetting() override;

    const TCIEWavelengthBounds &Bounds() const { return Bounds_; }

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void FormShow();
    void GroupIlluminantClick();
    // A "Full Wavelength Range" box: the page's edits take the whole range
    // and are locked while it is checked.
    void FullRangeClick(QCheckBox *Box, QDoubleSpinBox *Start, QDoubleSpinBox *End);
    void BtnOKClick();

    IUserMessages &Messages_;
    TSpectrometer *S_;
    std::unique_ptr<Ui::TFrmCIESetting> Ui_;
    QButtonGroup *Observer_ = nullptr;
    QButtonGroup *Illuminant_ = nullptr;
    TCIEWavelengthBounds Bounds_;
};

} // namespace lumeris
