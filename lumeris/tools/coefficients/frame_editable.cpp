/*
 * Runs the in-place editor's two ways out: Post and Cancel each set Posted, hide the frame and
 * only then emit their signal, so a listener finds the result ready.
 */
#include "frame_editable.h"

#include "ui_FrameEditable.h"

#include <QKeyEvent>

namespace lumeris {

TFrameEditable::TFrameEditable(QWidget *Parent) : QFrame(Parent), Ui_(std::make_unique<Ui::TFrameEditable>()) {
    Ui_->setupUi(this);
    connect(Ui_->BtnOK, &QToolButton::clicked, this, &TFrameEditable::BtnOKClick);
    connect(Ui_->BtnCancel, &QToolButton::clicked, this, &TFrameEditable::BtnCancelClick);
    connect(Ui_->Edit, &QLineEdit::returnPressed, this, &TFrameEditable::BtnOKClick);
}

TFrameEditable::~TFrameEditable() = default;

QLineEdit &TFrameEditable::Edit() const { return *Ui_->Edit; }

void TFrameEditable::BtnOKClick() {
    const QString text = Ui_->Edit->text();
    // A refused text leaves the frame open and the earlier result untouched.
    if (Accepts && !Accepts(text)) return;
    PostedText = text;
    Posted = true;
    hide();
    emit posted();
}

void TFrameEditable::keyPressEvent(QKeyEvent *Event) {
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        BtnCancelClick();
        return;
    }
    QFrame::keyPressEvent(Event);
}

void TFrameEditable::BtnCancelClick() {
    // PostedText keeps its older text, so check Posted before using it.
    Posted = false;
    hide();
    emit cancelled();
}

} // namespace lumeris
