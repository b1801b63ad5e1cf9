// The items drawn over a chart's series: straight lines for the cursor and
// the colour lines, and the annotation box. Internal to the chart layer.
#pragma once

#include <qcustomplot.h>

namespace lumeris::chart_detail {

// An infinite vertical or horizontal line at one plot coordinate.
class StraightLine {
  public:
    enum class Direction { Vertical, Horizontal };
    StraightLine(QCustomPlot &Plot, QCPLayer &Layer, Direction Dir, const QPen &Pen);

    void SetVisible(bool On) { Item_->setVisible(On); }
    bool Visible() const { return Item_->visible(); }
    void SetPen(const QPen &Pen);
    QPen Pen() const { return Pen_; }
    // A NaN position hides the line until a finite one comes.
    void SetAt(double At);
    double At() const { return At_; }
    // Whether a mouse position lies within a few pixels of a visible line.
    bool Hit(const QPointF &Pos) const;

  private:
    Direction Dir_;
    QPen Pen_;
    double At_ = 0;
    QCPItemStraightLine *Item_; // owned by the plot
};

// A text box placed in widget pixels, not clipped to the axes.
class AnnotationBox {
  public:
    AnnotationBox(QCustomPlot &Plot, QCPLayer &Layer);

    void SetVisible(bool On) { Item_->setVisible(On); }
    bool Visible() const { return Item_->visible(); }
    void SetText(const QString &Text) { Item_->setText(Text); }
    QString Text() const { return Item_->text(); }
    void SetTopLeft(QPoint At) { Item_->position->setCoords(At.x(), At.y()); }
    QPoint TopLeft() const { return Item_->position->pixelPosition().toPoint(); }
    // The box as it is drawn: the text's bounds and the padding.
    QSize Size() const;
    void SetColors(const QColor &Text, const QColor &Fill, const QColor &Frame);

  private:
    QCPItemText *Item_; // owned by the plot
};

} // namespace lumeris::chart_detail
