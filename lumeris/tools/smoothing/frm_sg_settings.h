// The Savitzky-Golay parameters: the window's points and the polynomial
// degree, which the points limit to 2..min(points - 1, 5). Both are written
// into the smoothing setting at every change of either.
#pragma once

#include "app_records.h"

#include <QFrame>

#include <memory>

namespace Ui {
class TFrmSGSettings;
}

namespace lumeris {

class TFrmSGSettings final : public QFrame {
    Q_OBJECT
  public:
    // Setting must outlive the frame.
    explicit TFrmSGSettings(TSmoothSetting &Setting, QWidget *Parent = nullptr);
    ~TFrmSGSettings() override;

    // Shows the setting's values: the points first, then the degree within
    // what they allow; a mended value goes back into the setting.
    void LoadFromSetting();

  private:
    void EditDataPointChange(int Points);
    void EditSavGolayChange(int Degree);

    TSmoothSetting &Setting_;
    std::unique_ptr<Ui::TFrmSGSettings> Ui_;
};

} // namespace lumeris
