/*
 * Marks a focused chart with an outline and gives assistive tools its cursor reading or key help.
 * The frame is a child laid over its chart, sized by watching the chart's resize events and shown
 * or hidden by the chart's focus handlers. UseAccessibleCharts registers a factory through which
 * Qt gets the interface; that interface keeps no text of its own but reads the chart at each
 * query.
 */
#include "chart_access.h"

#include "chart.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPen>

#include <mutex>

namespace lumeris::chart_detail {

FocusFrame::FocusFrame(Chart &Framed) : QWidget(&Framed) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    Framed.installEventFilter(this);
}

bool FocusFrame::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == parent() && Event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(Watched, Event);
}

void FocusFrame::paintEvent(QPaintEvent *) {
    // The highlighted outline a focused edit box has: the style's own focus
    // rectangle (in Fusion a pale line, and only after a Tab) is lost along
    // the edge of a plot.
    QPainter Painter(this);
    const int Width = 2;
    Painter.setPen(QPen(parentWidget()->palette().color(QPalette::Highlight), Width));
    // The pen is centred on the path, so insetting by half its width, here 1 on each side, keeps
    // the whole stroke inside.
    Painter.drawRect(QRectF(rect()).adjusted(Width / 2.0, Width / 2.0, -Width / 2.0, -Width / 2.0));
}

namespace {

class ChartAccessible final : public QAccessibleWidget {
  public:
    explicit ChartAccessible(Chart *C) : QAccessibleWidget(C, QAccessible::Chart) {}
    QString text(QAccessible::Text T) const override {
        const Chart &C = *static_cast<const Chart *>(widget());
        if (T == QAccessible::Value) return C.CursorReadout();
        if (T == QAccessible::Description && C.accessibleDescription().isEmpty())
            return C.CursorReadout().isEmpty() ? C.KeyHelp() : C.CursorReadout();
        return QAccessibleWidget::text(T);
    }
};

QAccessibleInterface *Factory(const QString &, QObject *Object) {
    // Null for another class lets Qt try its other factories.
    if (auto *C = qobject_cast<Chart *>(Object)) return new ChartAccessible(C);
    return nullptr;
}

} // namespace

void UseAccessibleCharts() {
    static std::once_flag Installed;
    std::call_once(Installed, [] { QAccessible::installFactory(Factory); });
}

} // namespace lumeris::chart_detail
