#include "ccd_slice.h"

#include <algorithm>

namespace quellan {
namespace {

// The geometry when it fits the sensor, else all zeros (a valid band is
// never zero wide).
SliceGeometry Usable(const SliceGeometry &Geometry, const SensorSize &Sensor) {
    return GeometryProblem(Geometry, Sensor).empty() ? Geometry : SliceGeometry{0, 0, 0, 0};
}

} // namespace

TCCDSlice::TCCDSlice(const SliceGeometry &Geometry, const SensorSize &Sensor)
    : TCCDSlice(Usable(Geometry, Sensor)) {}

TCCDSlice::TCCDSlice(const SliceGeometry &Band)
    : TSpectrometer(Band.Width), Geometry_(Band), GeometryValid_(Band.Width > 0),
      Averaged_(static_cast<std::size_t>(Band.Width), 0.0) {}

int TCCDSlice::ProcessFrame(std::int32_t Exposure, std::uint8_t Gain,
                            std::span<const double> Accumulation, std::int32_t Columns) {
    if (!GeometryValid_ || Columns < Geometry_.Width) return -1;
    const auto Stride = static_cast<std::size_t>(Columns);
    const auto First = static_cast<std::size_t>(Geometry_.StartRow);
    const auto Rows = static_cast<std::size_t>(Geometry_.RowCount);
    if (Accumulation.size() < (First + Rows) * Stride) return -1;

    const std::span<const double> FirstRow = Accumulation.subspan(First * Stride, Averaged_.size());
    std::copy(FirstRow.begin(), FirstRow.end(), Averaged_.begin());
    for (std::size_t Row = 1; Row < Rows; ++Row) {
        const double *Values = Accumulation.data() + (First + Row) * Stride;
        for (std::size_t c = 0; c < Averaged_.size(); ++c) Averaged_[c] += Values[c];
    }
    if (Rows > 1)
        for (double &Value : Averaged_) Value /= static_cast<double>(Rows);
    return ProcessRaw(Exposure, Gain, Averaged_);
}

} // namespace quellan
