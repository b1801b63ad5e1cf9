// The pixel-mode editor: which pixels the display shows and how (P0..P7).
// It changes the setting only on an accepted OK, or for "Grab Raw Data
// Once and Enable Cursors" (P0, result 6); its checks are TPixelModeRules.
#pragma once

#include "app_records.h"
#include "pixel_mode_rules.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string_view>

class QButtonGroup;

namespace Ui {
class TFormPixelMonitor;
}

namespace lumeris {

class IUserMessages;
class TSpectrometer;

// A box titled "Warning!" with an OK button, brought to the front. Tests
// put a recorder in its place.
using WarningSink = std::function<void(QWidget *Over, std::string_view Text)>;
void ShowWarningBox(QWidget *Over, std::string_view Text);

class TFormPixelMonitor final : public QDialog {
    Q_OBJECT
  public:
    // Messages, Spectrometer and Setting must outlive the dialog; without a
    // spectrometer the dialog loads and checks nothing.
    TFormPixelMonitor(IUserMessages &Messages, const TSpectrometer *Spectrometer, TPixelModeSetting &Setting,
                      QWidget *Parent = nullptr);
    ~TFormPixelMonitor() override;

    void SetWarningSink(WarningSink Sink) { Warn_ = std::move(Sink); }

    // Cancel, also by Esc or the window's close button: result 2.
    void reject() override;

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void FormShow();
    void RadioGroupPixelModeClick(int Item);
    void ShowPage(int Item);
    void EditLeft(TPixelModeEdit Edit);
    void BtnOKClick();
    void BtnPixelP7Click();

    TPixelModeFields ReadFields() const;
    void ShowFields(const TPixelModeFields &Fields);
    QWidget *Edit(TPixelModeEdit Which) const;
    // Shows the verdict's message and puts the focus where it says.
    void Show(const TPixelModeVerdict &Verdict);
    TPixelModeRules Rules() const;

    IUserMessages &Messages_;
    const TSpectrometer *Spectrometer_;
    TPixelModeSetting &Setting_;
    std::unique_ptr<Ui::TFormPixelMonitor> Ui_;
    QButtonGroup *Modes_;
    QButtonGroup *CalcModes_;
    WarningSink Warn_ = ShowWarningBox;
    bool Checking_ = false; // a check's message is up: leaving edits meanwhile is not checked
};

} // namespace lumeris
