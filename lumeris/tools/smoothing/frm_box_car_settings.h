// The box-car parameter: the window size, written into the smoothing
// setting at every change.
#pragma once

#include "app_records.h"

#include <QFrame>

#include <memory>

namespace Ui {
class TFrmBoxCarSettings;
}

namespace lumeris {

class TFrmBoxCarSettings final : public QFrame {
    Q_OBJECT
  public:
    // Setting must outlive the frame.
    explicit TFrmBoxCarSettings(TSmoothSetting &Setting, QWidget *Parent = nullptr);
    ~TFrmBoxCarSettings() override;

    // Shows the setting's value (mended into the edit's range).
    void LoadFromSetting();

  private:
    void EditBoxCarLevelChange(int Value);

    TSmoothSetting &Setting_;
    std::unique_ptr<Ui::TFrmBoxCarSettings> Ui_;
};

} // namespace lumeris
