// A slice: a band of sensor rows averaged into one spectrum, which then runs
// through its spectrometer's corrections.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "calibration.h"
#include "spectrometer.h"

namespace quellan {

class TCCDSlice : public TSpectrometer {
  public:
    // Uncalibrated, over Geometry when it fits Sensor; otherwise without a
    // band and without frame arrays, as SetGeometry leaves it.
    TCCDSlice(const SliceGeometry &Geometry, const SensorSize &Sensor);

    const SliceGeometry &Geometry() const { return Geometry_; }
    bool GeometryValid() const { return GeometryValid_; }
    // A band that fits the sensor (GeometryProblem) becomes the slice's
    // band, and the slice is Reset to its width, which discards its
    // calibration and dark spectrum: Success. Any other band leaves the slice
    // without one (all four values 0), so that it processes no frame, but
    // keeps its calibration: Failure.
    TResult SetGeometry(const SliceGeometry &Geometry);

    // Auto-dark: the camera subtracts each frame's optical-black average,
    // and the slice fixes the values that this leaves at or below zero.
    bool AutoDark() const { return AutoDark_; }
    void SetAutoDark(bool On) { AutoDark_ = On; }

    // Averages the band's rows of Accumulation (rows of Columns reals, row 0
    // first) into one spectrum, fixes it when auto-dark is on and processes
    // it. Failure without a band or when Accumulation does not reach the band.
    TResult ProcessFrame(std::int32_t Exposure, std::uint8_t Gain,
                         std::span<const double> Accumulation, std::int32_t Columns);

  private:
    SensorSize Sensor_;
    SliceGeometry Geometry_;
    bool GeometryValid_ = false;
    bool AutoDark_ = false;
    std::vector<double> Averaged_;
};

} // namespace quellan
