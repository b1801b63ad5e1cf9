#include "value_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <mutex>

namespace lumeris {

namespace {

// Text longer than this is never laid out whole: measuring a megabyte of
// text costs seconds and gigabytes.
constexpr qsizetype MaxLaidOutChars = 1024;

QString Bounded(const QString &Text) { return Text.size() > MaxLaidOutChars ? Text.left(MaxLaidOutChars) : Text; }

// What assistive tools see of a value label: its value under its purpose.
class ValueLabelAccessible final : public QAccessibleWidget {
  public:
    explicit ValueLabelAccessible(QLabel *Label) : QAccessibleWidget(Label, QAccessible::StaticText) {}

    QString text(QAccessible::Text Kind) const override {
        const auto *label = static_cast<const QLabel *>(widget());
        if (Kind == QAccessible::Name) return ValueLabelName(*label);
        if (Kind == QAccessible::Value) return Bounded(label->text());
        return QAccessibleWidget::text(Kind);
    }
};

QAccessibleInterface *ValueLabelFactory(const QString &Key, QObject *Object) {
    if (Key == QLatin1String(TValueLabel::staticMetaObject.className()))
        if (auto *label = qobject_cast<TValueLabel *>(Object)) return new ValueLabelAccessible(label);
    return nullptr;
}

} // namespace

QString ValueLabelName(const QLabel &Label) {
    if (!Label.accessibleName().isEmpty()) return Label.accessibleName();
    const QString purpose = Label.accessibleDescription();
    const QString value = Bounded(Label.text());
    if (purpose.isEmpty()) return value;
    return value.isEmpty() ? purpose : purpose + QStringLiteral(": ") + value;
}

TValueLabel::TValueLabel(QWidget *Parent) : QLabel(Parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(ValueLabelFactory); });
    setTextFormat(Qt::PlainText);
}

int TValueLabel::RoomForText() const {
    const QMargins m = contentsMargins();
    return std::max(0, width() - m.left() - m.right() - 2 * margin() - (indent() > 0 ? indent() : 0));
}

void TValueLabel::SetValue(const QString &Whole, const QString &Compact) {
    // The same value again (every frame, mostly) repaints nothing.
    if (text() == Whole && Compact_ == Compact && CompactOf_ == Whole) return;
    const bool sameText = text() == Whole;
    Compact_ = Compact;
    CompactOf_ = Whole;
    if (sameText)
        update();
    else
        setText(Whole);
}

QString TValueLabel::ShownText() const {
    const QString whole = text();
    const QFontMetrics fm = fontMetrics();
    const int room = RoomForText();
    const QString bounded = Bounded(whole);
    if (bounded.size() == whole.size() && fm.horizontalAdvance(whole) <= room) return whole;
    // The compact form only while it stands for the text shown.
    const QString &shorter = CompactOf_ == whole && !Compact_.isEmpty() ? Compact_ : bounded;
    return fm.elidedText(Bounded(shorter), Qt::ElideRight, room);
}

// One line of text: QLabel's own hints would lay out the whole text.
int TValueLabel::LineHeight() const {
    const QMargins m = contentsMargins();
    return fontMetrics().height() + m.top() + m.bottom() + 2 * margin();
}

QSize TValueLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    const int most = MaxHintChars * fm.averageCharWidth();
    const int wanted = std::min(fm.horizontalAdvance(Bounded(text())), most);
    return {wanted + m.left() + m.right() + 2 * margin() + 2, LineHeight()};
}

QSize TValueLabel::minimumSizeHint() const {
    // Room for a few characters and the ellipsis: the layout decides the rest.
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    const int few = std::min(fm.horizontalAdvance(Bounded(text())), 4 * fm.averageCharWidth());
    return {few + m.left() + m.right() + 2 * margin() + 2, LineHeight()};
}

void TValueLabel::paintEvent(QPaintEvent *Event) {
    if (!Elided()) {
        QLabel::paintEvent(Event);
        return;
    }
    QFrame::paintEvent(Event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

bool TValueLabel::event(QEvent *Event) {
    // An elided value shows whole in the tooltip, after the label's own hint.
    if (Event->type() == QEvent::ToolTip && Elided()) {
        const auto *help = static_cast<QHelpEvent *>(Event);
        const QString whole = Bounded(text());
        QToolTip::showText(help->globalPos(), toolTip().isEmpty() ? whole : toolTip() + u'\n' + whole, this);
        return true;
    }
    return QLabel::event(Event);
}

} // namespace lumeris
