// The FFT parameter: the per cent of the spectrum removed, written into the
// smoothing setting at every change.
#pragma once

#include "app_records.h"

#include <QFrame>

#include <memory>

namespace Ui {
class TFrmFFTSettings;
}

namespace lumeris {

class TFrmFFTSettings final : public QFrame {
    Q_OBJECT
  public:
    // Setting must outlive the frame.
    explicit TFrmFFTSettings(TSmoothSetting &Setting, QWidget *Parent = nullptr);
    ~TFrmFFTSettings() override;

    // Shows the setting's value (mended into the edit's range).
    void LoadFromSetting();

  private:
    void EditFFTChange(int Value);

    TSmoothSetting &Setting_;
    std::unique_ptr<Ui::TFrmFFTSettings> Ui_;
};

} // namespace lumeris
