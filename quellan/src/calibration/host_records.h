// The calibration records a host hands to the Save functions, in the
// library's own forms. The arrays inside them are length-prefixed; a count
// that does not match what the record must hold is refused before a single
// element is read, since the count is all that bounds the host's memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kv_datatypes.h"

namespace quellan {

// Eight plain reals A0..A3, B0..B3 as a valid wavelength calibration.
TWavCalibPara WavelengthFromHost(std::span<const double, 8> Coefs);

// Nothing unless Count > 0 and both arrays hold exactly Count values.
std::optional<kv::TETCCalibTable> EtcTableFromHost(const TETCCalibData &Data);

// Nothing unless the coefficients are PixelCount long.
std::optional<kv::TRRCCalib> RrcFromHost(const TRRCCalibPara &Para, std::int32_t PixelCount);
std::optional<kv::TAICCalib> AicFromHost(const TAICCalibPara &Para, std::int32_t PixelCount);

} // namespace quellan
