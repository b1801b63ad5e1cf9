/*
 * Draws a legend row as a check box, a colour symbol and the series name, and reports the size
 * that row needs. Both the drawing and the size hint take their proportions from Measure, so a
 * change there keeps them in step. The tick follows the plottable's visible flag at the time of
 * drawing; no state of its own is kept here.
 */
#include "check_legend_item.h"

namespace lumeris::chart_detail {

CheckLegendItem::CheckLegendItem(QCPLegend *Legend, QCPAbstractPlottable *Plottable)
    : QCPPlottableLegendItem(Legend, Plottable) {}

CheckLegendItem::Geometry CheckLegendItem::Measure(const QFontMetrics &Metrics) const {
    // Everything scales with the font: a text height of 16 gives a box of 14, a symbol 21 wide and
    // gaps of 5.
    const int Box = Metrics.height() - 2;
    return {Box, Box * 3 / 2, Metrics.height() / 3};
}

void CheckLegendItem::draw(QCPPainter *Painter) {
    if (!mPlottable) {
        return;
    }
    Painter->setFont(getFont());
    const QFontMetrics Metrics = Painter->fontMetrics();
    const Geometry G = Measure(Metrics);
    const int Height = std::max(Metrics.height(), G.Box);
    const int Top = mRect.top();
    const QColor Text = getTextColor();

    // The check box.
    const QRect BoxRect(mRect.left(), Top + (Height - G.Box) / 2, G.Box, G.Box);
    Painter->setPen(QPen(Text, 1));
    Painter->setBrush(Qt::white);
    // A one pixel outline reaches one pixel past its rectangle at the right and bottom, so the
    // rectangle is shrunk to stay within the box.
    Painter->drawRect(BoxRect.adjusted(0, 0, -1, -1));
    if (mPlottable->visible()) {
        Painter->setPen(QPen(Qt::black, 2));
        const QRectF In = QRectF(BoxRect).adjusted(G.Box * 0.2, G.Box * 0.2, -G.Box * 0.2, -G.Box * 0.25);
        const QPointF Mark[] = {
            {In.left(), In.center().y()}, {In.left() + In.width() * 0.4, In.bottom()}, {In.right(), In.top()}};
        Painter->drawPolyline(Mark, 3);
    }

    // The series' symbol.
    const QRectF Symbol(BoxRect.right() + G.Gap, Top + Height * 0.25, G.Symbol, Height * 0.5);
    Painter->setPen(QPen(Text, 1));
    Painter->setBrush(mPlottable->pen().color());
    Painter->drawRoundedRect(Symbol, 3, 3);

    Painter->setPen(Text);
    // With the box at x 0 and a text height of 16 the symbol runs from 18 to 39 and the name
    // starts at 44.
    const int TextLeft = static_cast<int>(Symbol.right()) + G.Gap;
    Painter->drawText(QRect(TextLeft, Top, mRect.right() - TextLeft, Height),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, mPlottable->name());
}

QSize CheckLegendItem::minimumOuterSizeHint() const {
    if (!mPlottable) {
        return {};
    }
    const QFontMetrics Metrics(getFont());
    const Geometry G = Measure(Metrics);
    const int TextWidth = Metrics.horizontalAdvance(mPlottable->name());
    return {G.Box + G.Symbol + 2 * G.Gap + TextWidth + mMargins.left() + mMargins.right(),
            std::max(Metrics.height(), G.Box) + mMargins.top() + mMargins.bottom()};
}

} // namespace lumeris::chart_detail
