/*
 * Reduces a band of sensor rows to one spectrum in Averaged_, a buffer that SetGeometry sizes to
 * the band's width, and passes it to ProcessRaw.
 */
#include "ccd_slice.h"

#include "pipeline/averaging.h"
#include "pipeline/dark.h"

namespace quellan {

// The base starts with width 0, which remains when SetGeometry rejects the band.
TCCDSlice::TCCDSlice(const SliceGeometry &Geometry, const SensorSize &Sensor)
    : TSpectrometer(0), Sensor_(Sensor) {
    SetGeometry(Geometry);
}

TResult TCCDSlice::SetGeometry(const SliceGeometry &Geometry) {
    // A band beyond the sensor would read past the camera's accumulated rows.
    if (!GeometryProblem(Geometry, Sensor_).empty()) {
        Geometry_ = {0, 0, 0, 0};
        GeometryValid_ = false;
        Averaged_.clear();
        return Failure;
    }
    Geometry_ = Geometry;
    Averaged_.assign(static_cast<std::size_t>(Geometry.Width), 0.0);
    Reset(Geometry.Width);
    GeometryValid_ = true;
    return Success;
}

TResult TCCDSlice::ProcessFrame(std::int32_t Exposure, std::uint8_t Gain,
                                std::span<const double> Accumulation, std::int32_t Columns) {
    if (!GeometryValid_ || Columns < Geometry_.Width) return Failure;
    const auto Stride = static_cast<std::size_t>(Columns);
    // Rows are counted from the top of the sensor, not from the band: StartRow 10 and RowCount 5
    // with 1392 columns need 15 x 1392 = 20880 values.
    const auto Rows =
        static_cast<std::size_t>(Geometry_.StartRow) + static_cast<std::size_t>(Geometry_.RowCount);
    if (Accumulation.size() < Rows * Stride) return Failure;

    AverageBand(Accumulation, Stride, Geometry_, Averaged_);
    if (AutoDark_) FixDarkLevel(Averaged_);
    return ProcessRaw(Exposure, Gain, Averaged_);
}

} // namespace quellan
