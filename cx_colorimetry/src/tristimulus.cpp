// Tristimulus values by summation at 1 nm, CIE 15:2004 7.1 / ISO/CIE 11664-3.
// The constant k is left to the caller: chromaticity does not need it and
// object colours normalise to the illuminant themselves.
#include "tristimulus.h"

#include "datasets/cie_tables.h"

namespace cx {

const ColourMatchingTable &colourMatchingFunctions(Observer observer) noexcept {
    return observer == Observer::Cie1931_2deg ? data::kCmf1931_2deg : data::kCmf1964_10deg;
}

Xyz tristimulus(Spectrum spectrum, Observer observer) noexcept {
    const auto &cmf = colourMatchingFunctions(observer);
    Xyz sum{0.0, 0.0, 0.0};
    for (int i = 0; i < kSamples; ++i) {
        sum.X += spectrum[i] * cmf[i][0];
        sum.Y += spectrum[i] * cmf[i][1];
        sum.Z += spectrum[i] * cmf[i][2];
    }
    return sum;
}

} // namespace cx
