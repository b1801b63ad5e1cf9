#include "pipeline/averaging.h"

#include <algorithm>

#include "kv_assert.h"

namespace quellan {

void AverageBand(std::span<const double> Accumulation, std::size_t Stride,
                 const SliceGeometry &Band, std::span<double> Averaged) {
    kv::Assert(Band.StartRow >= 0 && Band.RowCount >= 1, "the band has no rows");
    const auto First = static_cast<std::size_t>(Band.StartRow);
    const auto Rows = static_cast<std::size_t>(Band.RowCount);
    kv::Assert(Averaged.size() <= Stride && (First + Rows) * Stride <= Accumulation.size(),
               "the band reaches beyond the accumulated frame");

    const std::span<const double> FirstRow = Accumulation.subspan(First * Stride, Averaged.size());
    std::copy(FirstRow.begin(), FirstRow.end(), Averaged.begin());
    for (std::size_t Row = 1; Row < Rows; ++Row) {
        const double *Values = Accumulation.data() + (First + Row) * Stride;
        for (std::size_t c = 0; c < Averaged.size(); ++c) Averaged[c] += Values[c];
    }
    // A one-row band is its row: no division to round it.
    if (Rows > 1)
        for (double &Value : Averaged) Value /= static_cast<double>(Rows);
}

} // namespace quellan
