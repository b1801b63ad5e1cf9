#include "kv_datatypes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kv {

namespace {

std::string_view UnitOf(const std::array<std::string_view, 3> &Names, int UnitIndex) {
    if (UnitIndex < 0 || UnitIndex >= static_cast<int>(Names.size()))
        throw std::out_of_range("Irradiance unit index " + std::to_string(UnitIndex) +
                                " is outside 0..2");
    return Names[static_cast<std::size_t>(UnitIndex)];
}

} // namespace

std::string_view IrradianceUnitName(int UnitIndex) {
    return UnitOf(IrradianceUnitNames, UnitIndex);
}

std::string_view IntegratedIrradianceUnitName(int UnitIndex) {
    return UnitOf(IntegratedIrradianceUnitNames, UnitIndex);
}

std::string EtcTableProblem(const TETCCalibTable &Table) {
    if (Table.Count < 2)
        return "the ETC table holds " + std::to_string(Table.Count) +
               " entries; the correction interpolates between two or more";
    const auto count = static_cast<std::size_t>(Table.Count);
    if (Table.Outputs.size() != count || Table.ExposureTimes.size() != count)
        return "the ETC table's arrays do not hold Count (" + std::to_string(Table.Count) +
               ") entries";
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(Table.Outputs[i]))
            return "the ETC table's output at entry " + std::to_string(i + 1) +
                   " is not a finite number";
    const auto entries = [](std::size_t i) {
        return " from entry " + std::to_string(i) + " to entry " + std::to_string(i + 1);
    };
    for (std::size_t i = 1; i < count; ++i) {
        if (!(Table.Outputs[i] > Table.Outputs[i - 1]))
            return "the ETC table's outputs do not rise" + entries(i);
        if (!(Table.ExposureTimes[i] > Table.ExposureTimes[i - 1]))
            return "the ETC table's exposure times do not rise" + entries(i);
    }
    return {};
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
    return !SameValue(A.Left, B.Left) || !SameValue(A.Top, B.Top) || !SameValue(A.Right, B.Right) ||
           !SameValue(A.Bottom, B.Bottom);
}

TRealRect MakeRealRect(double r1, double r2, double r3, double r4) { return {r1, r2, r3, r4}; }

} // namespace kv
