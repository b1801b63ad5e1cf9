#include "pipeline/dark.h"

#include <cmath>

namespace quellan {

void FixDarkLevel(std::span<double> Spectrum) {
    double Previous = FirstColumnFloor;
    for (double &Value : Spectrum) {
        if (Value < 0)
            Value = -Value;
        else if (Value == 0)
            Value = Previous;
        Previous = Value;
    }
}

} // namespace quellan
