/*
 * Ties a spin box to the FFT level of a smoothing setting held by reference.
 */
#include "frm_fft_settings.h"

#include "smooth_setting_rules.h"
#include "ui_FrmFFTSettings.h"

#include <QSignalBlocker>

namespace lumeris {

TFrmFFTSettings::TFrmFFTSettings(TSmoothSetting &Setting, QWidget *Parent)
    : QFrame(Parent), Setting_(Setting), Ui_(std::make_unique<Ui::TFrmFFTSettings>()) {
    Ui_->setupUi(this);
    // The range comes before loading: LoadFromSetting writes the box's value back, so a narrower
    // range would cut a valid level and store the result.
    Ui_->EditFFT->setRange(MinFFTLevel, MaxFFTLevel);
    LoadFromSetting();
    connect(Ui_->EditFFT, &QSpinBox::valueChanged, this, &TFrmFFTSettings::EditFFTChange);
}

TFrmFFTSettings::~TFrmFFTSettings() = default;

void TFrmFFTSettings::LoadFromSetting() {
    {
        const QSignalBlocker block(Ui_->EditFFT);
        Ui_->EditFFT->setValue(Setting_.FFTLevel);
    }
    EditFFTChange(Ui_->EditFFT->value());
}

void TFrmFFTSettings::EditFFTChange(int Value) { Setting_.FFTLevel = Value; }

} // namespace lumeris
