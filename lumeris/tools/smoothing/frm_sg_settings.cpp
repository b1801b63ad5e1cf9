#include "frm_sg_settings.h"

#include "smooth_setting_rules.h"
#include "ui_FrmSGSettings.h"

#include <QSignalBlocker>

namespace lumeris {

TFrmSGSettings::TFrmSGSettings(TSmoothSetting &Setting, QWidget *Parent)
    : QFrame(Parent), Setting_(Setting), Ui_(std::make_unique<Ui::TFrmSGSettings>()) {
    Ui_->setupUi(this);
    LoadFromSetting();
    connect(Ui_->EditDataPoint, &QSpinBox::valueChanged, this, &TFrmSGSettings::EditDataPointChange);
    connect(Ui_->EditSavGolay, &QSpinBox::valueChanged, this, &TFrmSGSettings::EditSavGolayChange);
}

TFrmSGSettings::~TFrmSGSettings() = default;

void TFrmSGSettings::LoadFromSetting() {
    // The points rule writes both values: take the degree before it runs.
    const int degree = Setting_.SGPolyDegree;
    const QSignalBlocker blockPoints(Ui_->EditDataPoint);
    const QSignalBlocker blockDegree(Ui_->EditSavGolay);
    Ui_->EditDataPoint->setValue(Setting_.SGDataPoints);
    EditDataPointChange(Ui_->EditDataPoint->value());
    Ui_->EditSavGolay->setValue(degree);
    EditSavGolayChange(Ui_->EditSavGolay->value());
}

// The points rule: the degree's range follows the points, and a degree
// above the new maximum comes down to it.
void TFrmSGSettings::EditDataPointChange(int Points) {
    {
        const QSignalBlocker block(Ui_->EditSavGolay);
        Ui_->EditSavGolay->setRange(MinSGDegree, SGDegreeLimit(Points));
    }
    EditSavGolayChange(Ui_->EditSavGolay->value());
}

void TFrmSGSettings::EditSavGolayChange(int Degree) {
    Setting_.SGDataPoints = Ui_->EditDataPoint->value();
    Setting_.SGPolyDegree = Degree;
}

} // namespace lumeris
