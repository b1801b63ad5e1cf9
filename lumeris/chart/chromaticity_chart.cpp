#include "chromaticity_chart.h"

#include "chart.h"

#include "cx_colorchart.h"

#include <map>

namespace lumeris {

int SetupChromaticityChart(Chart &Target, int System, double AxisMax, int Decimals, const QString &SeriesTitle) {
    for (ChartAxis Axis : {ChartAxis::Bottom, ChartAxis::Left}) {
        Target.SetAxisFixed(Axis, 0, AxisMax);
        Target.SetAxisTicks(Axis, 0.1, Decimals);
    }
    Target.SetTitle(QString());
    Target.SetLegendVisible(false);
    Target.SetZoomEnabled(false);
    // The diagram as the display asks for it: 2° observer, 290 pixels,
    // filled, on white, with the locus outlined. Drawing it takes tens of
    // milliseconds, and every viewer window shows both: each system's is
    // drawn once and shared (images are shared until written to).
    static std::map<int, QImage> Diagrams;
    auto Found = Diagrams.find(System);
    if (Found == Diagrams.end()) {
        Found = Diagrams.emplace(System, CX_ColorChart(System, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0)).first;
    }
    const QImage &Diagram = Found->second;
    Target.SetBackgroundPicture(Diagram, {0, CX_CHART_AXIS_MAX}, {0, CX_CHART_AXIS_MAX});
    const int Marker = Target.AddSeries(SeriesTitle, SeriesStyle::Points);
    Target.SetSeriesColor(Marker, Qt::black);
    return Marker;
}

} // namespace lumeris
