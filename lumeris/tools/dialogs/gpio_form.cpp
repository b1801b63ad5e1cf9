/*
 * Works four I/O lines in two steps: one button sends the line directions to the spectrometer, the
 * other sends the output levels and shows the input levels that the same call brings back. The
 * enabled state of the output boxes carries the directions from the first step to the second.
 */
#include "gpio_form.h"

#include "event_log.h"
#include "spectrometer.h"
#include "ui_GPIOForm.h"

namespace lumeris {

TGPIOForm::TGPIOForm(TSpectrometer &Spectrometer, QWidget *Parent)
    : QDialog(Parent), Ui_(std::make_unique<Ui::TGPIOForm>()), S_(Spectrometer) {
    Ui_->setupUi(this);
    AddEvent("Create TGPIO.");
    OutputLines_ = {Ui_->CheckGroupOutputItem0, Ui_->CheckGroupOutputItem1, Ui_->CheckGroupOutputItem2,
                    Ui_->CheckGroupOutputItem3};
    OutputBoxes_ = {Ui_->CheckBoxOut1, Ui_->CheckBoxOut2, Ui_->CheckBoxOut3, Ui_->CheckBoxOut4};
    InputBoxes_ = {Ui_->CheckBoxIn1, Ui_->CheckBoxIn2, Ui_->CheckBoxIn3, Ui_->CheckBoxIn4};
    connect(Ui_->BtnSetGPIOConfig, &QPushButton::clicked, this, &TGPIOForm::BtnSetGPIOConfigClick);
    connect(Ui_->BtnSetGPIO, &QPushButton::clicked, this, &TGPIOForm::BtnSetGPIOClick);
    connect(Ui_->BtnOK, &QPushButton::clicked, this, [this] { done(1); });
}

TGPIOForm::~TGPIOForm() { AddEvent("Destroy TGPIO."); }

void TGPIOForm::BtnSetGPIOConfigClick() {
    TGPIOLines outputs{};
    for (int i = 0; i < GPIOLineCount; ++i) {
        outputs[i] = OutputLines_[i]->isChecked();
        OutputBoxes_[i]->setEnabled(outputs[i]);
    }
    S_.SetGPIOConfig(GPIODirectionByte(outputs));
}

void TGPIOForm::BtnSetGPIOClick() {
    TGPIOLines outputs{}, high{};
    for (int i = 0; i < GPIOLineCount; ++i) {
        // The box's enabled state decides, not the direction check box, so a direction that was
        // ticked but not yet sent with "Set Config" has no effect here.
        outputs[i] = OutputBoxes_[i]->isEnabled();
        high[i] = OutputBoxes_[i]->isChecked();
    }
    std::uint8_t inputs = 0;
    S_.SetGPIOInOut(GPIOOutputByte(outputs, high), inputs);
    const TGPIOLines levels = GPIOInputLines(inputs);
    for (int i = 0; i < GPIOLineCount; ++i) InputBoxes_[i]->setChecked(levels[i]);
}

} // namespace lumeris
