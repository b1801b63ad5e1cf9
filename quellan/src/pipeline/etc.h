// Exposure-time linearity (ETC) correction: a CCD output mapped onto the
// straight line that a linear sensor would follow. The measured table maps
// an output to the exposure time that produced it, which the slope turns
// back into counts; without a table the fitted polynomial of the output
// gives the correction.
#pragma once

#include <cstdint>
#include <span>

#include "kv_datatypes.h"

namespace quellan {

// Corrected values at or below this count as no signal.
inline constexpr double SignalFloor = 1e-7;

// Fills Calib from Raw (as long as Raw). With a table of at least two
// entries (outputs strictly rising): Calib = Slope x the exposure time
// interpolated linearly between the two table entries around the output,
// extrapolated from the first or last two beyond the table's ends, exact at
// a table entry. Otherwise the polynomial: Calib = max(SignalFloor, Slope x
// sum of Coefs[j] x^j over j < Degree), and SignalFloor for x <= SignalFloor.
// kv::AssertionError when the lengths differ or Degree exceeds 20.
void CorrectExposureTime(const TETCCalibPara &Para, const kv::TETCCalibTable &Table,
                         std::uint8_t Gain, std::span<const double> Raw, std::span<double> Calib);

} // namespace quellan
