// CIE 1976 L*a*b* of an object colour.
#pragma once

#include "tristimulus.h"

namespace cx {

struct Lab {
    double l;
    double a;
    double b;
};

// L*, a*, b* of a sample against the white Xn, Yn, Zn (any common scale; the
// ratios X/Xn, Y/Yn, Z/Zn are what count).
Lab cielab(const Xyz &sample, const Xyz &white) noexcept;

} // namespace cx
