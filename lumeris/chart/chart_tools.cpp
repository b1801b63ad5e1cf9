/*
 * Draws a movable straight line and a text box over the plot through QCustomPlot items, which
 * start hidden on the layer they are given. The line keeps its own position and pen beside the
 * item, and both setters end in SetAt, which decides what the item shows. The box is placed in
 * widget pixels and can report its size before it is drawn.
 */
#include "chart_tools.h"

#include <cmath>

namespace lumeris::chart_detail {
namespace {

constexpr double HitTolerance = 4.0; // pixels either side of a line

} // namespace

StraightLine::StraightLine(QCustomPlot &Plot, QCPLayer &Layer, Direction Dir, const QPen &Pen)
    : Dir_(Dir), Pen_(Pen), Item_(new QCPItemStraightLine(&Plot)) {
    Item_->setLayer(&Layer);
    Item_->setSelectable(false);
    Item_->setVisible(false);
    SetAt(0);
}

void StraightLine::SetPen(const QPen &Pen) {
    Pen_ = Pen;
    // At a non-finite position the new pen is only stored in Pen_; the item gets it with the next
    // finite position.
    SetAt(At_);
}

void StraightLine::SetAt(double At) {
    At_ = At;
    if (!std::isfinite(At)) {
        // Hiding through the pen leaves the item's visible flag alone, so Visible() still reports
        // what SetVisible last set.
        Item_->setPen(QPen(Qt::NoPen));
        return;
    }
    Item_->setPen(Pen_);
    if (Dir_ == Direction::Vertical) {
        Item_->point1->setCoords(At, 0);
        Item_->point2->setCoords(At, 1);
    } else {
        Item_->point1->setCoords(0, At);
        Item_->point2->setCoords(1, At);
    }
}

bool StraightLine::Hit(const QPointF &Pos) const {
    if (!Item_->visible() || !std::isfinite(At_)) {
        return false;
    }
    const QCPAxisRect *Rect = Item_->clipAxisRect();
    if (Rect == nullptr || !Rect->rect().contains(Pos.toPoint())) {
        return false;
    }
    const double Pixel =
        Dir_ == Direction::Vertical ? Item_->point1->pixelPosition().x() : Item_->point1->pixelPosition().y();
    const double Mouse = Dir_ == Direction::Vertical ? Pos.x() : Pos.y();
    // A line at pixel 100 is hit from 96 to 104, both ends included.
    return std::abs(Pixel - Mouse) <= HitTolerance;
}

AnnotationBox::AnnotationBox(QCustomPlot &Plot, QCPLayer &Layer) : Item_(new QCPItemText(&Plot)) {
    Item_->setLayer(&Layer);
    Item_->setSelectable(false);
    Item_->setClipToAxisRect(false);
    Item_->position->setType(QCPItemPosition::ptAbsolute);
    Item_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    Item_->setTextAlignment(Qt::AlignLeft);
    Item_->setPadding(QMargins(4, 2, 4, 2));
    SetColors(Qt::black, QColor(255, 255, 225), Qt::black);
    Item_->setVisible(false);
}

void AnnotationBox::SetColors(const QColor &Text, const QColor &Fill, const QColor &Frame) {
    Item_->setColor(Text);
    Item_->setBrush(Fill);
    Item_->setPen(QPen(Frame));
}

QSize AnnotationBox::Size() const {
    // As QCPItemText::draw measures the box.
    const QFontMetrics Metrics(Item_->font());
    const QRect Text = Metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Item_->textAlignment(), Item_->text());
    const QMargins Pad = Item_->padding();
    // Text measuring 50 by 14 with the padding of 4 and 2 gives 58 by 18.
    return {Text.width() + Pad.left() + Pad.right(), Text.height() + Pad.top() + Pad.bottom()};
}

} // namespace lumeris::chart_detail
