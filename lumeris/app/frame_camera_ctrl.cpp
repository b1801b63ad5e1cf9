#include "frame_camera_ctrl.h"

#include "ui_FrameCameraCtrl.h"

#include <QButtonGroup>
#include <QMouseEvent>

namespace lumeris {

TFrameCameraCtrl::TFrameCameraCtrl(QWidget *Parent)
    : QWidget(Parent), Ui_(std::make_unique<Ui::TFrameCameraCtrl>()), WorkMode_(new QButtonGroup(this)) {
    Ui_->setupUi(this);
    Ui_->sbtnSoftTrigger->hide(); // shown by the right-click gesture alone
    WorkMode_->setObjectName(QStringLiteral("GroupWorkModeItems"));
    WorkMode_->addButton(Ui_->GroupWorkModeNormal, 0);
    WorkMode_->addButton(Ui_->GroupWorkModeExtTrig, 1);
    // A right press on one of the items, which the items ignore, reaches the
    // group as well.
    Ui_->GroupWorkMode->installEventFilter(this);
}

TFrameCameraCtrl::~TFrameCameraCtrl() = default;

void TFrameCameraCtrl::GroupWorkModeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
    if (Button == Qt::RightButton && Modifiers == (Qt::ControlModifier | Qt::AltModifier))
        Ui_->sbtnSoftTrigger->setHidden(!Ui_->sbtnSoftTrigger->isHidden());
}

bool TFrameCameraCtrl::eventFilter(QObject *Watched, QEvent *Event) {
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(Event);
        GroupWorkModeMouseDown(press->button(), press->modifiers());
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace lumeris
