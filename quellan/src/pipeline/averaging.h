// Band averaging: the rows of a slice's band, averaged column by column into
// one raw spectrum.
#pragma once

#include <cstddef>
#include <span>

#include "calibration.h"

namespace quellan {

// Averaged[c] := the mean of Accumulation[r * Stride + c] over the band's
// rows r, for every c < Averaged.size(). Columns count from 0: the band's
// StartColumn is not applied. The band's rows must lie inside Accumulation
// and Averaged must fit a row (kv::AssertionError otherwise).
void AverageBand(std::span<const double> Accumulation, std::size_t Stride,
                 const SliceGeometry &Band, std::span<double> Averaged);

} // namespace quellan
