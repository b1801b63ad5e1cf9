#include "vertical_scroll_area.h"

#include "accessible_widgets.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace lumeris {

TVerticalScrollArea::TVerticalScrollArea(QWidget *Parent) : QScrollArea(Parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own: the focus moving through its controls scrolls
    // them into view. Assistive tools meet it as a pane.
    setFocusPolicy(Qt::NoFocus);
    SetAccessibleRole(*this, QAccessible::Pane);
}

int TVerticalScrollArea::WidthForWidget() const {
    const QWidget *w = widget();
    if (!w) return 0;
    return w->minimumSizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

QSize TVerticalScrollArea::minimumSizeHint() const {
    QSize hint = QScrollArea::minimumSizeHint();
    hint.setWidth(std::max(hint.width(), WidthForWidget()));
    return hint;
}

QSize TVerticalScrollArea::sizeHint() const {
    QSize hint = QScrollArea::sizeHint();
    hint.setWidth(std::max(hint.width(), WidthForWidget()));
    return hint;
}

bool TVerticalScrollArea::eventFilter(QObject *Watched, QEvent *Event) {
    const bool handled = QScrollArea::eventFilter(Watched, Event);
    // The widget's smallest width may have changed with its layout.
    if (Watched == widget() && Event->type() == QEvent::LayoutRequest) updateGeometry();
    return handled;
}

} // namespace lumeris
