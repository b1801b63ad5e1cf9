/*
 * Runs the factory panel's window on top of a PanelBackend: widget signals become backend calls,
 * and a backend snapshot fills the widgets each time FormShow() runs. A 50 ms timer, running from
 * FormShow() until the form is hidden, carries phase changes out and queue counts and download
 * progress in. A download puts the form in a busy state that blocks hiding by the user until the
 * timer sees the end. Dialogs go through runModal(), which counts them so that closeForGood() can
 * delete the form only after the handlers waiting in them have returned.
 */
#include "factory_form.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStyle>

#include "panel_texts.h"
#include "ui_FactoryForm.h"

namespace framegate::panel {
namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string std8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

TFactoryForm::TFactoryForm(PanelBackend& backend, QWidget* parent)
    : QWidget(parent), backend_(backend), ui(std::make_unique<Ui::TFactoryForm>()) {
  ui->setupUi(this);
  ui->GetVersionButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  moduleStatus_ = new QLabel(ui->ModuleStatusBar);  // owned by the status bar
  moduleStatus_->setAccessibleName(QStringLiteral("Module and serial number"));
  ui->ModuleStatusBar->addWidget(moduleStatus_, 1);
  // An empty label with the same stretch keeps the module text to half of the bar.
  ui->ModuleStatusBar->addWidget(new QLabel(ui->ModuleStatusBar), 1);
  // Bars and labels share one order, which is also that of Phases: group 0 holds indices 0 to 2,
  // group 1 holds 3 to 5. SHPTimerTimer() computes label indices from it.
  phaseBars_ = {ui->SHPTrackBar, ui->SHDTrackBar, ui->DOUTTrackBar, ui->RGTrackBar, ui->H1TrackBar, ui->H3TrackBar};
  phaseLabels_ = {ui->SHPLabel, ui->SHDLabel, ui->DOUTLabel, ui->RGLabel, ui->H1Label, ui->H3Label};

  connect(ui->GetVersionButton, &QAbstractButton::clicked, this, &TFactoryForm::GetVersionButtonClick);
  connect(ui->SetToDeviceButton, &QAbstractButton::clicked, this, &TFactoryForm::SetToDeviceButtonClick);
  connect(ui->StoreButton, &QAbstractButton::clicked, this, [this] { backend_.storeConfiguration(); });
  connect(ui->StoreDataButton, &QAbstractButton::clicked, this, [this] { backend_.storeData(); });
  connect(ui->StoreConfigButton, &QAbstractButton::clicked, this, [this] { backend_.storeData(); });
  connect(ui->CalibrationButton, &QAbstractButton::clicked, this, &TFactoryForm::CalibrationButtonClick);
  connect(ui->SetVoltageButton, &QAbstractButton::clicked, this, &TFactoryForm::SetVoltageButtonClick);
  connect(ui->HWResetButton, &QAbstractButton::clicked, this,
          [this] { backend_.hardwareReset(ui->CameraResetCheckBox->isChecked()); });
  connect(ui->SWResetButton, &QAbstractButton::clicked, this,
          [this] { backend_.softwareReset(ui->StayInBLCheckBox->isChecked()); });
  connect(ui->FlashWPBitBtn, &QAbstractButton::clicked, this,
          [this] { backend_.setFlashWriteAllowed(ui->FlashWriteCheckBox->isChecked()); });
  connect(ui->TriggerButton, &QAbstractButton::clicked, this, [this] { backend_.directSoftTrigger(); });
  connect(ui->ReferenceCheckBox, &QAbstractButton::clicked, this,
          [this](bool checked) { backend_.setReferenceCompensationOff(checked); });
  // valueChanged also fires when code changes the value or a new maximum clamps it, so code that
  // must not reach the backend has to block the signals first.
  connect(ui->CalibrationUpDown, &QSpinBox::valueChanged, this, &TFactoryForm::CalibrationUpDownClick);
  connect(ui->CalibrationUpDown2, &QSpinBox::valueChanged, this, &TFactoryForm::CalibrationUpDown2Click);
  for (QSlider* bar : {ui->SHPTrackBar, ui->SHDTrackBar, ui->DOUTTrackBar})
    connect(bar, &QSlider::valueChanged, this, &TFactoryForm::SHPTrackBarChange);
  for (QSlider* bar : {ui->RGTrackBar, ui->H1TrackBar, ui->H3TrackBar})
    connect(bar, &QSlider::valueChanged, this, &TFactoryForm::RGTrackBarChange);
  connect(ui->SoftTriggerButton, &QAbstractButton::clicked, this, [this] { backend_.softTrigger(); });
  connect(ui->BurstTimeButton, &QAbstractButton::clicked, this, &TFactoryForm::BurstTimeButtonClick);
  connect(ui->BurstCountButton, &QAbstractButton::clicked, this, &TFactoryForm::BurstCountButtonClick);
  connect(ui->MultiSamplingCheckBox, &QAbstractButton::clicked, this,
          [this](bool checked) { backend_.setMultiSampling(checked); });
  connect(ui->FileOpenButton, &QAbstractButton::clicked, this, &TFactoryForm::FileOpenButtonClick);
  connect(ui->StartBitBtn, &QAbstractButton::clicked, this, &TFactoryForm::StartBitBtnClick);
  connect(ui->OKButton, &QAbstractButton::clicked, this, &TFactoryForm::hideUnlessBusy);

  SHPTimer.setInterval(50);
  connect(&SHPTimer, &QTimer::timeout, this, &TFactoryForm::SHPTimerTimer);
}

// Defined here because the unique_ptr needs the complete Ui::TFactoryForm, from ui_FactoryForm.h,
// to delete it.
TFactoryForm::~TFactoryForm() = default;

// Refills the whole form from one state snapshot before showing it, so text left in the identity
// fields from an earlier showing is replaced.
void TFactoryForm::FormShow() {
  const PanelState state = backend_.state();
  setWindowTitle(qt(texts::kPanelCaption));
  const PanelLayout& layout = state.layout;
  // Controls are matched by object name; a name that no widget bears is skipped.
  for (const ControlVisibility& control : layout.controls)
    if (QWidget* widget = findChild<QWidget*>(QString::fromStdString(control.name)))
      widget->setHidden(!control.visible);
  ui->RzPageControl1->setTabVisible(ui->RzPageControl1->indexOf(ui->DebugTab), layout.debugTabVisible);
  ui->RzPageControl1->setCurrentWidget(ui->FactoryTab);

  moduleStatus_->setText(QString::fromStdString(state.moduleNo + state.serialNo));
  ui->ModuleNoEdit->setText(QString::fromStdString(state.moduleNo));
  ui->SerialNoEdit->setText(QString::fromStdString(state.serialNo));
  ui->UserNoEdit->setText(QString::fromStdString(state.userNo));
  ui->FileNameEdit->setText(QString::fromStdString(layout.fileName));
  ui->CameraResetCheckBox->setChecked(layout.cameraResetChecked);
  {
    // Lowering a maximum below the current value clamps it: with 200 shown and a new maximum of
    // 100, valueChanged(100) would send a calibration voltage merely because the form was opened.
    const QSignalBlocker first(ui->CalibrationUpDown), second(ui->CalibrationUpDown2);
    ui->CalibrationUpDown->setMaximum(layout.calibrationUpDownMax);
    ui->CalibrationUpDown2->setMaximum(layout.calibrationUpDown2Max);
  }
  for (QLineEdit* version : {ui->CY68013AVerEdit, ui->F060AppVerEdit, ui->F060BLVerEdit, ui->NewVersionEdit})
    version->clear();
  ui->FileLoadProgressBar->setValue(0);
  setPhaseControls(state.phases);

  SHPTimer.start();
  show();
  raise();
  activateWindow();
}

// Ends the form's life from outside, even while a handler waits in a dialog. With no dialog
// running the deletion is posted here, otherwise by the last runModal() to return.
void TFactoryForm::closeForGood() {
  // Set before any dialog is rejected, so that the handlers that wake up see their dialogs as
  // rejected and can open no new one.
  closing_ = true;
  SHPTimer.stop();
  hide();
  // Descendants first: a box that a dialog of the form opened ends before the dialog.
  const QList<QDialog*> open = findChildren<QDialog*>();
  // reject() only asks the dialog's event loop to end; the handler that owns the dialog resumes
  // after this function has returned, so the pointers in the list stay valid through the loop.
  for (auto dialog = open.crbegin(); dialog != open.crend(); ++dialog)
    if ((*dialog)->isVisible()) (*dialog)->reject();
  // A handler waiting in a box still uses the form when the box returns.
  if (modalDepth_ == 0) deleteLater();
}

// Every dialog of the form has to run through here, or closeForGood() could delete the form under
// a waiting handler. With two nested, the inner return leaves the depth at 1 and only the outer
// one posts the deletion.
int TFactoryForm::runModal(QDialog& dialog) {
  if (closing_) return QDialog::Rejected;
  ++modalDepth_;
  const int result = dialog.exec();
  // Posted from the handler's own level: the form goes once that handler has returned.
  if (--modalDepth_ == 0 && closing_) deleteLater();
  // Once the form is closing even an accepted dialog counts as rejected, so the handler does not
  // act on it.
  return closing_ ? QDialog::Rejected : result;
}

QMessageBox::StandardButton TFactoryForm::showBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, this);
  box.setDefaultButton(defaultButton);
  runModal(box);
  // NoButton equals no button a caller asks for, so a question cut short by closing is never taken
  // for Yes.
  if (closing_) return QMessageBox::NoButton;
  return box.standardButton(box.clickedButton());
}

// Serves both the OK button and the window's close box. It refuses during a download because the
// timer it stops is what reads the progress and ends the busy state.
bool TFactoryForm::hideUnlessBusy() {
  if (downloading_) return false;
  SHPTimer.stop();
  hide();
  return true;
}

void TFactoryForm::closeEvent(QCloseEvent* event) {
  if (hideUnlessBusy())
    event->accept();
  else
    event->ignore();
}

void TFactoryForm::setPhaseControls(const Phases& phases) {
  for (std::size_t i = 0; i < phases.size(); ++i) {
    // Without the blocker each setValue() would come back through the change handlers as a
    // setPhase() call, as if the user had moved the bar.
    const QSignalBlocker quiet(phaseBars_[i]);
    phaseBars_[i]->setValue(phases[i]);
    phaseLabels_[i]->setText(QString::number(phases[i]));
  }
}

// An empty version string leaves its field as it was. The order of the edits must match that of
// the array from readVersions().
void TFactoryForm::GetVersionButtonClick() {
  const std::array<std::string, 3> versions = backend_.readVersions();
  QLineEdit* edits[] = {ui->CY68013AVerEdit, ui->F060AppVerEdit, ui->F060BLVerEdit};
  for (std::size_t i = 0; i < versions.size(); ++i)
    if (!versions[i].empty()) edits[i]->setText(QString::fromStdString(versions[i]));
}

void TFactoryForm::SetToDeviceButtonClick() {
  backend_.writeIdentity(std8(ui->ModuleNoEdit->text()), std8(ui->SerialNoEdit->text()), std8(ui->UserNoEdit->text()));
}

void TFactoryForm::CalibrationButtonClick() {
  backend_.startCalibration();
  // The camera measures for a quarter of a second; the window stays live meanwhile.
  ui->CalibrationButton->setEnabled(false);
  // With the form as context object, the call is dropped if the form is deleted before the time is
  // up.
  QTimer::singleShot(250, this, [this] {
    ui->CalibrationButton->setEnabled(!downloading_);
    // No voltage leaves both fields alone. A measured one is also put in the input field, ready
    // for SetVoltageButtonClick() to send.
    if (const std::optional<int> voltage = backend_.readCalibrationVoltage()) {
      ui->CalVoltageEdit->setText(QString::number(*voltage));
      ui->InputVoltageEdit->setText(QString::number(*voltage));
    }
  });
}

// An empty refusal means that the backend took the value, and nothing is shown.
void TFactoryForm::showRefusal(const std::string& refusal) {
  if (!refusal.empty()) showBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(refusal));
}

void TFactoryForm::SetVoltageButtonClick() { showRefusal(backend_.setVoltage(std8(ui->InputVoltageEdit->text()))); }

void TFactoryForm::BurstTimeButtonClick() { showRefusal(backend_.setBurstFrameTime(std8(ui->BurstTimeEdit->text()))); }

void TFactoryForm::BurstCountButtonClick() { showRefusal(backend_.setBurstCount(std8(ui->BurstCountEdit->text()))); }

void TFactoryForm::CalibrationUpDownClick(int position) {
  ui->SpinEdit->setText(QString::number(position));
  backend_.setCalVoltage(position);
}

void TFactoryForm::CalibrationUpDown2Click(int position) {
  ui->SpinEdit2->setText(QString::number(position));
  backend_.setCalVoltage2(position);
}

// One handler for three bars: the sender's tag tells which one moved, so this works only when
// called through a signal. The position goes to the backend, and the label follows when the timer
// sends the change.
void TFactoryForm::SHPTrackBarChange(int position) {
  backend_.setPhase(0, sender()->property("tag").toInt(), position);
}

void TFactoryForm::RGTrackBarChange(int position) { backend_.setPhase(1, sender()->property("tag").toInt(), position); }

// Every 50 ms: the changed phases go out, the queue counts and the download's
// progress come in.
void TFactoryForm::SHPTimerTimer() {
  // The group picks the first of three labels: group 1 with i = 2 gives 1 * 3 + 2 = 5, the H3
  // label.
  if (const std::optional<SentPhases> sent = backend_.sendChangedPhases())
    for (std::size_t i = 0; i < sent->values.size(); ++i)
      phaseLabels_[static_cast<std::size_t>(sent->group) * 3 + i]->setText(QString::number(sent->values[i]));
  if (const std::optional<QueueCounts> counts = backend_.queueCounts()) {
    ui->RawUsedLabel->setText(QString::number(counts->rawUsed));
    ui->RawAvailableLabel->setText(QString::number(counts->rawAvailable));
    ui->ProcessUsedLabel->setText(QString::number(counts->processedUsed));
    ui->ProcessAvailableLabel->setText(QString::number(counts->processedAvailable));
  }
  if (!downloading_) return;
  const DownloadStatus status = backend_.downloadStatus();
  ui->FileLoadProgressBar->setValue(status.progress);
  // A message that is present but empty still ends the download; only an absent one means that it
  // goes on.
  if (status.finishedMessage) showDownloadEnd(status);
}

void TFactoryForm::showDownloadEnd(const DownloadStatus& status) {
  // Must come before any box: the timer keeps ticking while a box is open, and with downloading_
  // still set the next tick could report the same end again.
  setBusy(false);
  const QString message = QString::fromStdString(*status.finishedMessage);
  if (message.isEmpty()) return;
  if (status.completed || *status.finishedMessage == texts::kNotInBootloader)
    showBox(QMessageBox::Information, windowTitle(), message);
  else
    showBox(QMessageBox::Critical, qt(texts::kErrorCaption), message);
}

void TFactoryForm::FileOpenButtonClick() {
  const PanelLayout layout = backend_.state().layout;
  // Being a child of the form lets closeForGood() find and reject this dialog, although it lives
  // on the stack.
  QFileDialog FileOpenDialog(this);
  FileOpenDialog.setObjectName(QStringLiteral("FileOpenDialog"));
  FileOpenDialog.setFileMode(QFileDialog::ExistingFile);
  FileOpenDialog.setNameFilter(QString::fromStdString(layout.fileFilter));
  FileOpenDialog.setDefaultSuffix(QString::fromStdString(layout.fileExtension));
  // The dialog stays open until it is cancelled or a file passes the check.
  while (runModal(FileOpenDialog) == QDialog::Accepted && !FileOpenDialog.selectedFiles().isEmpty()) {
    const QString path = FileOpenDialog.selectedFiles().constFirst();
    const ChosenFile chosen = backend_.checkChosenFile(std8(path));
    // An accepted file fills the path, and the version only where one was found. Otherwise the
    // loop shows the dialog again, after a warning if there is a message.
    if (chosen.closeDialog) {
      ui->FileNameEdit->setText(path);
      if (!chosen.version.empty()) ui->NewVersionEdit->setText(QString::fromStdString(chosen.version));
      return;
    }
    if (!chosen.message.empty()) showBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(chosen.message));
  }
}

// The download starts only after the backend has prepared a plan and the user has answered Yes; No
// is the default button, so a stray Enter starts nothing.
void TFactoryForm::StartBitBtnClick() {
  const DownloadPlan plan = backend_.prepareDownload(std8(ui->FileNameEdit->text()));
  if (!plan.ready) {
    showBox(QMessageBox::Critical, qt(texts::kErrorCaption), QString::fromStdString(plan.error));
    return;
  }
  if (showBox(QMessageBox::Question, qt(texts::kConfirmCaption), QString::fromStdString(plan.confirmation),
              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  ui->FileLoadProgressBar->setValue(0);
  // When the backend does not start, the form stays usable, since no later status would end the
  // busy state.
  if (backend_.startDownload()) setBusy(true);
}

void TFactoryForm::setBusy(bool busy) {
  downloading_ = busy;
  if (busy) {
    // Only buttons enabled at this moment are remembered, so one that was already disabled for
    // another reason is not switched on when the download ends.
    disabledForDownload_.clear();
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
      if (button->isEnabled()) {
        button->setEnabled(false);
        disabledForDownload_.push_back(button);
      }
    ui->FileNameEdit->setReadOnly(true);
  } else {
    for (QAbstractButton* button : disabledForDownload_) button->setEnabled(true);
    disabledForDownload_.clear();
    ui->FileNameEdit->setReadOnly(false);
  }
}

}  // namespace framegate::panel
