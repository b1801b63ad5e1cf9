/*
 * Ties a spin box to the box-car size of a smoothing setting held by reference, in both
 * directions.
 */
#include "frm_box_car_settings.h"

#include "ui_FrmBoxCarSettings.h"

#include <QSignalBlocker>

namespace lumeris {

TFrmBoxCarSettings::TFrmBoxCarSettings(TSmoothSetting &Setting, QWidget *Parent)
    : QFrame(Parent), Setting_(Setting), Ui_(std::make_unique<Ui::TFrmBoxCarSettings>()) {
    Ui_->setupUi(this);
    LoadFromSetting();
    connect(Ui_->EditBoxCarLevel, &QSpinBox::valueChanged, this, &TFrmBoxCarSettings::EditBoxCarLevelChange);
}

TFrmBoxCarSettings::~TFrmBoxCarSettings() = default;

void TFrmBoxCarSettings::LoadFromSetting() {
    {
        const QSignalBlocker block(Ui_->EditBoxCarLevel);
        Ui_->EditBoxCarLevel->setValue(Setting_.BoxCarSize);
    }
    // With signals blocked, setValue reaches no slot, so the value is written back here, including
    // one the box has cut to its range.
    EditBoxCarLevelChange(Ui_->EditBoxCarLevel->value());
}

void TFrmBoxCarSettings::EditBoxCarLevelChange(int Value) { Setting_.BoxCarSize = Value; }

} // namespace lumeris
