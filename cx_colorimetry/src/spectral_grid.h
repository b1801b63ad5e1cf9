// The wavelength grid of every spectrum the library receives.
#pragma once

#include <array>
#include <span>

#include "cx_colorimetry.h"

namespace cx {

inline constexpr int kFirstNm = CX_SPECTRUM_FIRST_NM;
inline constexpr int kLastNm = CX_SPECTRUM_LAST_NM;
inline constexpr int kSamples = CX_SPECTRUM_SAMPLES;
static_assert(kLastNm - kFirstNm + 1 == kSamples);

using Spectrum = std::span<const double, kSamples>;
using SpectrumBuffer = std::array<double, kSamples>;

constexpr int sampleIndex(int nm) { return nm - kFirstNm; }

} // namespace cx
