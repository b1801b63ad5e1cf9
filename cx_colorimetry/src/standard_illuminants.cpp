// CIE standard illuminants A and D65 from the CIE's 1 nm tables (ISO/CIE
// 11664-2), the equal-energy illuminant E, and CIE daylight at other CCTs.
#include "standard_illuminants.h"

#include <algorithm>

#include "datasets/cie_tables.h"
#include "daylight_cie15.h"

namespace cx {

namespace {

SpectrumBuffer fromTable(const double (&table)[kSamples][1]) {
    SpectrumBuffer s{};
    std::transform(std::begin(table), std::end(table), s.begin(), [](const double(&row)[1]) { return row[0]; });
    return s;
}

} // namespace

std::optional<SpectrumBuffer> illuminantSpectrum(std::int32_t code) noexcept {
    switch (code) {
    case CX_ILLUMINANT_E: {
        SpectrumBuffer s;
        s.fill(1.0);
        return s;
    }
    case CX_ILLUMINANT_A: return fromTable(data::kIlluminantA);
    case CX_ILLUMINANT_D65: return fromTable(data::kIlluminantD65);
    default: break;
    }
    const auto weights = daylightWeights(code);
    if (!weights) {
        return std::nullopt;
    }
    SpectrumBuffer s;
    for (int nm = kFirstNm; nm <= kLastNm; ++nm) {
        s[sampleIndex(nm)] = daylightSpectralPower(*weights, nm);
    }
    return s;
}

} // namespace cx
