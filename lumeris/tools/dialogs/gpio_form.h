// The spectrometer's four general-purpose I/O lines: which are outputs,
// the levels driven on the outputs, and the levels read on the inputs.
#pragma once

#include "gpio_ports.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class TGPIOForm;
}

namespace lumeris {

class TSpectrometer;

class TGPIOForm final : public QDialog {
    Q_OBJECT

  public:
    explicit TGPIOForm(TSpectrometer &Spectrometer, QWidget *Parent = nullptr);
    ~TGPIOForm() override;

    // "Set Config": the checked lines become outputs, the others inputs;
    // only the outputs' boxes can then be set.
    void BtnSetGPIOConfigClick();
    // "Set IO Port": drives the outputs and shows what the inputs read.
    void BtnSetGPIOClick();

  private:
    std::unique_ptr<Ui::TGPIOForm> Ui_;
    TSpectrometer &S_;
    std::array<QCheckBox *, GPIOLineCount> OutputLines_{};
    std::array<QCheckBox *, GPIOLineCount> OutputBoxes_{};
    std::array<QCheckBox *, GPIOLineCount> InputBoxes_{};
};

} // namespace lumeris
