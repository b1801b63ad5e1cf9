// CIE tristimulus values of a spectrum by summation over the 1 nm grid.
#pragma once

#include "spectral_grid.h"

namespace cx {

enum class Observer { Cie1931_2deg, Cie1964_10deg };

struct Xyz {
    double X;
    double Y;
    double Z;
};

// Σ S(λ) x̄(λ), Σ S(λ) ȳ(λ), Σ S(λ) z̄(λ) over 360-830 nm, unnormalised.
Xyz tristimulus(Spectrum spectrum, Observer observer) noexcept;

// x̄, ȳ, z̄ of an observer, row i at 360 + i nm.
using ColourMatchingTable = double[kSamples][3];
const ColourMatchingTable &colourMatchingFunctions(Observer observer) noexcept;

} // namespace cx
