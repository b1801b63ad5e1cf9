// Absolute-irradiance (AIC) correction: the calibrated counts per second of
// a pixel, less the host's dark spectrum when it has set one, over the
// pixel's coefficient.
#pragma once

#include <cstdint>
#include <span>

#include "kv_datatypes.h"

namespace quellan {

// Fills AbsIrrad from Calib (both as long as Aic.Coefs; Dark too, or empty
// for none): 10^6 x c / (Exposure x k) with c = Calib[i] - Dark[i] (or
// Calib[i]) and k = Aic.Coefs[i]; 0 where Calib[i] is at or below
// SignalFloor, k is not above 0 or c is not above 0. Exposure in us.
// kv::AssertionError when the lengths differ.
void CorrectAbsoluteIrradiance(const kv::TAICCalib &Aic, std::span<const double> Dark,
                               std::int32_t Exposure, std::uint8_t Gain,
                               std::span<const double> Calib, std::span<double> AbsIrrad);

} // namespace quellan
