// The illuminants that object colours are computed under.
#pragma once

#include <cstdint>
#include <optional>

#include "spectral_grid.h"

namespace cx {

// Relative spectral power at 360-830 nm, 1 nm, of the illuminant with this
// code: CX_ILLUMINANT_E, CX_ILLUMINANT_A, CX_ILLUMINANT_D65, or a CCT in
// 4000-25000 K for CIE daylight. Empty for any other code.
std::optional<SpectrumBuffer> illuminantSpectrum(std::int32_t code) noexcept;

} // namespace cx
