/*
 * Brings a stored smoothing setting into the allowed ranges in place, mending the window first
 * because the degree's upper limit is computed from it.
 */
#include "smooth_setting_rules.h"

#include <algorithm>

namespace lumeris {

void MendSmoothSetting(TSmoothSetting &S) {
    if (S.Method >= SmoothMethodCount) S.Method = 0;
    S.BoxCarSize = AllowedWindow(S.BoxCarSize);
    S.SGDataPoints = AllowedWindow(S.SGDataPoints);
    S.SGPolyDegree = std::clamp(S.SGPolyDegree, MinSGDegree, SGDegreeLimit(S.SGDataPoints));
    S.FFTLevel = std::clamp(S.FFTLevel, MinFFTLevel, MaxFFTLevel);
}

} // namespace lumeris
