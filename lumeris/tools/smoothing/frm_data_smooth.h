// The smoothing settings dialog: the method and its parameters. The
// parameters are written into the setting as they are edited; the method
// only by "Set".
#pragma once

#include "app_records.h"

#include <QDialog>

#include <memory>

class QButtonGroup;

namespace Ui {
class TFrmDataSmooth;
}

namespace lumeris {

class TSmoothFrameStack;

class TFrmDataSmooth final : public QDialog {
    Q_OBJECT
  public:
    // Setting must outlive the dialog.
    explicit TFrmDataSmooth(TSmoothSetting &Setting, QWidget *Parent = nullptr);
    ~TFrmDataSmooth() override;

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void ShowMethod(int Method);
    void BtnSetClick();

    TSmoothSetting &Setting_;
    std::unique_ptr<Ui::TFrmDataSmooth> Ui_;
    QButtonGroup *Methods_;
    TSmoothFrameStack *Frames_;
};

} // namespace lumeris
