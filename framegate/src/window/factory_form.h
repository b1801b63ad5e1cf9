// The factory panel's window ("Control Panel"): the form of FactoryForm.ui
// driving the engine's panel through PanelBackend. It holds no logic a test
// would need a display for; it shows what the backend decides and reads.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "panel_backend.h"

class QAbstractButton;
class QDialog;
class QLabel;
class QSlider;

namespace Ui {
class TFactoryForm;
}

namespace framegate::panel {

class TFactoryForm : public QWidget {
  Q_OBJECT

 public:
  explicit TFactoryForm(PanelBackend& backend, QWidget* parent = nullptr);
  ~TFactoryForm() override;

  // Fills the form for the camera the backend opened and shows it.
  void FormShow();
  // Hides the form unless a download runs; false then.
  bool hideUnlessBusy();
  // The engine stopped: every box and dialog of the form closes, then the
  // form deletes itself once no handler of it is running any more.
  void closeForGood();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void GetVersionButtonClick();
  void SetToDeviceButtonClick();
  void CalibrationButtonClick();
  void SetVoltageButtonClick();
  void CalibrationUpDownClick(int position);
  void CalibrationUpDown2Click(int position);
  void SHPTrackBarChange(int position);
  void RGTrackBarChange(int position);
  void SHPTimerTimer();
  void BurstTimeButtonClick();
  void BurstCountButtonClick();
  void FileOpenButtonClick();
  void StartBitBtnClick();

  // Every modal box and dialog of the form runs through here, so that
  // closeForGood() can end it and wait for the handler that opened it.
  int runModal(QDialog& dialog);
  QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
  // A numeric edit's refusal, shown; nothing when the value was sent.
  void showRefusal(const std::string& refusal);
  void showDownloadEnd(const DownloadStatus& status);
  // While a download runs every button and box is disabled and the window stays.
  void setBusy(bool busy);
  void setPhaseControls(const Phases& phases);

  PanelBackend& backend_;
  std::unique_ptr<Ui::TFactoryForm> ui;
  QTimer SHPTimer;
  QLabel* moduleStatus_;  // the status bar's first panel
  std::vector<QSlider*> phaseBars_;
  std::vector<QLabel*> phaseLabels_;
  std::vector<QAbstractButton*> disabledForDownload_;
  bool downloading_ = false;
  int modalDepth_ = 0;
  bool closing_ = false;
};

}  // namespace framegate::panel
