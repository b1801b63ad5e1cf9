/*
 * Pure arithmetic on axis ranges: the functions return a new range, a step or an optional limit
 * and change nothing, so applying the result is left to the caller.
 */
#include "chart_navigation.h"

#include "kv_rounding.h"

#include <algorithm>
#include <cstdint>

namespace lumeris {
namespace {

// The count is widened to double before 1 is added, so even the largest int cannot overflow.
double Held(int Count) { return static_cast<double>(std::max(Count, 0)) + 1.0; }

} // namespace

ChartRange ZoomedRange(ChartRange R, double Percent) {
    // For 0..1000 at 105 percent Move is 50, giving 50..950; at 95 it is -50, giving -50..1050.
    const double Move = (R.Max - R.Min) * (Percent - 100.0) / 100.0;
    return {R.Min + Move, R.Max - Move};
}

double VerticalScrollStep(ChartRange Y, int Count) {
    const double Base = static_cast<double>(std::max<std::int64_t>(kv::Round((Y.Max - Y.Min) / 100.0), 1));
    return Base * Held(Count);
}

double HorizontalScrollStep(int Count) { return 10.0 * Held(Count); }

ChartRange Shifted(ChartRange R, double By) { return {R.Min + By, R.Max + By}; }

std::optional<double> ExpandedLeftMin(ChartRange X, int Count) {
    const double M = X.Min + 2.0 * Held(Count);
    return M < X.Max ? std::optional<double>(M) : std::nullopt;
}

std::optional<double> ExpandedRightMax(ChartRange X, int Count) {
    const double M = X.Max - Held(Count);
    return M > X.Min ? std::optional<double>(M) : std::nullopt;
}

} // namespace lumeris
