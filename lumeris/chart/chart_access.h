// What makes a chart usable without a mouse and without sight: its frame
// while it has the focus, and its interface for assistive tools. Internal
// to the chart layer.
#pragma once

#include <QWidget>

namespace lumeris {
class Chart;
}

namespace lumeris::chart_detail {

// A frame in the highlight colour drawn over the edge of the whole chart,
// plot included; it shows only while the chart has the focus, keeps to the
// chart's size and lets the mouse through.
class FocusFrame final : public QWidget {
  public:
    explicit FocusFrame(Chart &Framed);

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
};

// Assistive tools get every chart in the role chart, with the cursor's
// reading as its value and as its description while there is one, else
// the keys it takes. Idempotent.
void UseAccessibleCharts();

} // namespace lumeris::chart_detail
