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
    // A geometry that does not fit the sensor leaves the slice without a band
    // (all four values 0) and without frame arrays: it processes no frame.
    TCCDSlice(const SliceGeometry &Geometry, const SensorSize &Sensor);

    const SliceGeometry &Geometry() const { return Geometry_; }
    bool GeometryValid() const { return GeometryValid_; }

    // Auto-dark: the camera subtracts each frame's optical-black average.
    bool AutoDark() const { return AutoDark_; }
    void SetAutoDark(bool On) { AutoDark_ = On; }

    // Averages the band's rows of Accumulation (rows of Columns reals, row 0
    // first) into one spectrum and processes it. -1 without a valid band or
    // when Accumulation does not reach the band.
    int ProcessFrame(std::int32_t Exposure, std::uint8_t Gain,
                     std::span<const double> Accumulation, std::int32_t Columns);

private:
    explicit TCCDSlice(const SliceGeometry &Band);

    SliceGeometry Geometry_;
    bool GeometryValid_;
    bool AutoDark_ = false;
    std::vector<double> Averaged_;
};

} // namespace quellan
