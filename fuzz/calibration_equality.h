// Whether two calibration records say the same, for the targets that read a
// record, store it and read it back. Reals are compared to a relative
// tolerance: stored forms keep 15 significant digits (0 asks for equality).
#pragma once

#include "kv_datatypes.h"

#include <cmath>
#include <cstddef>
#include <span>

namespace kv::fuzz {

// Two NaNs count as the same, since a stored NaN should read back as one. Testing A == B first
// settles zeros and equal infinities, whose difference would be NaN. Otherwise the gap is measured
// against the larger value: with a tolerance of 1e-14, numbers near 1000 may differ by about
// 1e-11.
inline bool SameReal(double A, double B, double Tolerance) {
    if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
    return A == B || std::fabs(A - B) <= Tolerance * std::fmax(std::fabs(A), std::fabs(B));
}

// The sizes must match before the loop, which indexes B by the length of A.
inline bool SameReals(std::span<const double> A, std::span<const double> B, double Tolerance) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (!SameReal(A[i], B[i], Tolerance)) return false;
    return true;
}

// The flag must match exactly; only the coefficients get the tolerance.
inline bool SameRecord(const TWavCalibPara &A, const TWavCalibPara &B, double Tolerance) {
    return A.Valid == B.Valid && SameReals(A.A, B.A, Tolerance) && SameReals(A.B, B.B, Tolerance);
}

inline bool SameRecord(const TETCCalibPara &A, const TETCCalibPara &B, double Tolerance) {
    return A.Valid == B.Valid && A.Degree == B.Degree && SameReal(A.Slope, B.Slope, Tolerance) &&
           SameReals(A.Coefs, B.Coefs, Tolerance);
}

// Count and exposure times are compared exactly whatever the tolerance; only the outputs are reals
// that may be rounded.
inline bool SameRecord(const TETCCalibTable &A, const TETCCalibTable &B, double Tolerance) {
    return A.Count == B.Count && A.ExposureTimes == B.ExposureTimes &&
           SameReals(A.Outputs, B.Outputs, Tolerance);
}

inline bool SameRecord(const TRRCCalib &A, const TRRCCalib &B, double Tolerance) {
    return A.Valid == B.Valid && SameReals(A.Coefs, B.Coefs, Tolerance);
}

inline bool SameRecord(const TAICCalib &A, const TAICCalib &B, double Tolerance) {
    return A.Valid == B.Valid && A.UnitIndex == B.UnitIndex &&
           SameReals(A.Coefs, B.Coefs, Tolerance);
}

// The argument types pick the overload for each part, so a new part needs its own overload and a
// line here, or differences in it go unnoticed.
inline bool SameRecord(const TSpectrometerProperty &A, const TSpectrometerProperty &B,
                       double Tolerance) {
    return SameRecord(A.WavCalPara, B.WavCalPara, Tolerance) &&
           SameRecord(A.ETCCalPara, B.ETCCalPara, Tolerance) &&
           SameRecord(A.ETCCalData, B.ETCCalData, Tolerance) &&
           SameRecord(A.RRCCalPara, B.RRCCalPara, Tolerance) &&
           SameRecord(A.AICCalPara, B.AICCalPara, Tolerance);
}

} // namespace kv::fuzz
