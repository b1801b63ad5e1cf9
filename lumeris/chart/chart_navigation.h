// The steps of the chart's zoom, scroll and expand commands, as plain
// functions of an axis range. Count is how long the button has been held
// (the acceleration count; a negative count counts as 0).
#pragma once

#include <optional>

namespace lumeris {

struct ChartRange {
    double Min = 0;
    double Max = 0;
    friend bool operator==(const ChartRange &, const ChartRange &) = default;
};

// Percent 105 moves each end inward by 5 % of the range, 95 outward by 5 %.
ChartRange ZoomedRange(ChartRange R, double Percent);

// Vertical scroll: round((max - min) / 100), halves to even, at least 1,
// times (Count + 1).
double VerticalScrollStep(ChartRange Y, int Count);
// Horizontal scroll: 10 x (Count + 1).
double HorizontalScrollStep(int Count);

ChartRange Shifted(ChartRange R, double By);

// The new minimum min + 2 (Count + 1), or nothing when it would not stay
// below the maximum.
std::optional<double> ExpandedLeftMin(ChartRange X, int Count);
// The new maximum max - (Count + 1), or nothing when it would not stay above
// the minimum.
std::optional<double> ExpandedRightMax(ChartRange X, int Count);

} // namespace lumeris
