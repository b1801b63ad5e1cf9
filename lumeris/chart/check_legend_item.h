// A legend entry with a check box that shows whether its series is drawn,
// and a round-rectangle symbol in the series' colour. Used only inside the
// chart layer, like every file here that includes qcustomplot.h.
#pragma once

#include <qcustomplot.h>

namespace lumeris::chart_detail {

class CheckLegendItem : public QCPPlottableLegendItem {
    Q_OBJECT
  public:
    CheckLegendItem(QCPLegend *Legend, QCPAbstractPlottable *Plottable);

  protected:
    void draw(QCPPainter *Painter) override;
    QSize minimumOuterSizeHint() const override;

  private:
    struct Geometry {
        int Box;
        int Symbol;
        int Gap;
    };
    Geometry Measure(const QFontMetrics &Metrics) const;
};

} // namespace lumeris::chart_detail
