// Points of a chart series as the tools keep them, without the chart.
#pragma once

#include <vector>

namespace lumeris {

struct TChartPoint {
    double X = 0;
    double Y = 0;
    friend bool operator==(const TChartPoint &, const TChartPoint &) = default;
};
using TChartPoints = std::vector<TChartPoint>;

} // namespace lumeris
