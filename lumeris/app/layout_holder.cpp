#include "layout_holder.h"

#include <QEvent>
#include <QLayout>

namespace lumeris {

TLayoutHolder::TLayoutHolder(QWidget &Child) : QWidget(Child.parentWidget()), Child_(Child) {
    setObjectName(Child.objectName() + QStringLiteral("Holder"));
    setSizePolicy(Child.sizePolicy());
    if (QLayout *layout = parentWidget() ? parentWidget()->layout() : nullptr)
        delete layout->replaceWidget(&Child, this);
    Child.setParent(this);
    Child.show();
    ToldMinimum_ = minimumSizeHint();
    ToldHint_ = sizeHint();
}

// The child's width does not matter to the layouts above, which give it
// the width they have: only its smallest width and its height do.
QSize TLayoutHolder::minimumSizeHint() const { return Child_.minimumSizeHint().expandedTo(Child_.minimumSize()); }

QSize TLayoutHolder::sizeHint() const { return {minimumSizeHint().width(), Child_.sizeHint().height()}; }

bool TLayoutHolder::event(QEvent *Event) {
    // The child asks for a new layout here, having no layout above it.
    if (Event->type() == QEvent::LayoutRequest || Event->type() == QEvent::Show) {
        if (minimumSizeHint() != ToldMinimum_ || sizeHint() != ToldHint_) {
            ToldMinimum_ = minimumSizeHint();
            ToldHint_ = sizeHint();
            updateGeometry();
        }
    }
    return QWidget::event(Event);
}

void TLayoutHolder::resizeEvent(QResizeEvent *Event) {
    Child_.setGeometry(rect());
    QWidget::resizeEvent(Event);
}

} // namespace lumeris
