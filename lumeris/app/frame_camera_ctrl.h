// The camera-control panel: exposure, averaging, corrections, the CIE flag,
// work mode and the soft trigger. The display frame embeds it once and
// binds its controls to its own handlers; the panel itself only answers
// the right-click that shows or hides the soft-trigger button.
#pragma once

#include <QWidget>

#include <memory>

class QButtonGroup;

namespace Ui {
class TFrameCameraCtrl;
}

namespace lumeris {

class TFrameCameraCtrl final : public QWidget {
    Q_OBJECT

  public:
    explicit TFrameCameraCtrl(QWidget *Parent = nullptr);
    ~TFrameCameraCtrl() override;

    Ui::TFrameCameraCtrl &Controls() const { return *Ui_; }
    // The work-mode radio group: item 0 "Normal", 1 "Ext.Trig".
    QButtonGroup &GroupWorkMode() const { return *WorkMode_; }

    // A right button press with exactly Ctrl and Alt held shows or hides
    // the soft-trigger button.
    void GroupWorkModeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    std::unique_ptr<Ui::TFrameCameraCtrl> Ui_;
    QButtonGroup *WorkMode_;
};

} // namespace lumeris
