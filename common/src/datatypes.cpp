#include "kv_datatypes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kv {

std::string_view IrradianceUnitName(int UnitIndex) {
    if (UnitIndex < 0 || UnitIndex >= static_cast<int>(IrradianceUnitNames.size()))
        throw std::out_of_range("Irradiance unit index " + std::to_string(UnitIndex) +
                                " is outside 0..2");
    return IrradianceUnitNames[static_cast<std::size_t>(UnitIndex)];
}

bool IsZeroRect(const TRect &R) {
    return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0;
}

namespace {

// The runtime's default real comparison: equal within a relative 1e-12,
// never tighter than 1e-12 absolute. NaN is never equal.
bool SameValue(double a, double b) {
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

} // namespace

bool RealRectsDiffer(const TRealRect &A, const TRealRect &B) {
    return !SameValue(A.Left, B.Left) || !SameValue(A.Top, B.Top) ||
           !SameValue(A.Right, B.Right) || !SameValue(A.Bottom, B.Bottom);
}

TRealRect MakeRealRect(double r1, double r2, double r3, double r4) {
    return {r1, r2, r3, r4};
}

} // namespace kv
