/*
 * Edits the two wavelengths and the operation of mode P7 in a window that stays on top. Values
 * come from the setting on show, from typing, or from dragged lines; OK passes them to
 * TPixelModeRules, which writes the setting if it accepts them.
 */
#include "frm_pixel_p7.h"

#include "event_log.h"
#include "pixel_mode_rules.h"
#include "spectrometer.h"
#include "ui_FrmPixelP7.h"

#include <QButtonGroup>

namespace lumeris {

TFrmPixelP7::TFrmPixelP7(const TSpectrometer *Spectrometer, TPixelModeSetting &Setting, QWidget *Parent)
    : QDialog(Parent), Spectrometer_(Spectrometer), Setting_(Setting), Ui_(std::make_unique<Ui::TFrmPixelP7>()),
      CalcModes_(new QButtonGroup(this)) {
    Ui_->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    for (int i = 0; i < 4; ++i)
        CalcModes_->addButton(findChild<QAbstractButton *>(QStringLiteral("RadioGroupCalcModeItem%1").arg(i)), i);
    connect(Ui_->BtnOK, &QPushButton::clicked, this, &TFrmPixelP7::BtnDialogClickOk);
    connect(Ui_->BtnCancel, &QPushButton::clicked, this, &TFrmPixelP7::reject);
    AddEvent("Create  TFrmPixelP7");
}

TFrmPixelP7::~TFrmPixelP7() { AddEvent("Destroy  TFrmPixelP7"); }

// In another mode the widgets keep what they last held.
void TFrmPixelP7::showEvent(QShowEvent *Event) {
    if (Setting_.Mode == 7) {
        Ui_->EditP7VarA->setValue(Setting_.WavelengthA);
        Ui_->EditP7VarB->setValue(Setting_.WavelengthB);
        if (QAbstractButton *calc = CalcModes_->button(Setting_.CalcMode)) calc->setChecked(true);
    }
    QDialog::showEvent(Event);
}

void TFrmPixelP7::ShowDraggedWavelength(int Line, double X) {
    QDoubleSpinBox *edit = Line == 0 ? Ui_->EditP7VarA : Line == 1 ? Ui_->EditP7VarB : nullptr;
    // The value as the text of six digits says it.
    if (const auto v = ParseWavelength(WavelengthText(X)); edit && v) edit->setValue(*v);
}

void TFrmPixelP7::BtnDialogClickOk() {
    const TPixelModeRules rules(Spectrometer_ ? TPixelModeDevice::Of(*Spectrometer_) : TPixelModeDevice{});
    const TPixelModeVerdict verdict =
        rules.AcceptP7(Ui_->EditP7VarA->value(), Ui_->EditP7VarB->value(),
                       static_cast<std::uint8_t>(std::max(CalcModes_->checkedId(), 0)), Setting_);
    if (verdict.Message) Warn_(this, verdict.Message->Text);
    // A refusal keeps the window open, with the focus on the first wavelength unless the second is
    // named.
    if (!verdict.Accepted) {
        (verdict.Focus == TPixelModeEdit::P7B ? Ui_->EditP7VarB : Ui_->EditP7VarA)->setFocus();
        return;
    }
    accept();
}

// The signal comes after the base call, so listeners find the window already hidden.
void TFrmPixelP7::done(int Result) {
    QDialog::done(Result);
    emit closed();
}

} // namespace lumeris
